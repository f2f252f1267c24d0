// The window a message box or a dialog is shown over (its owner), chosen by one rule for the real boxes and for
// CDialog (see README.md, "Owners of boxes and modal windows").
#pragma once

class QWidget;

// The owner for a box or a modal dialog asked for over requested (a window of ours, or null):
// - nothing requested (or the window is gone): the innermost modal window open now, else the main window;
// - requested while no modal window is open, or while it is the innermost modal window or lies inside it (the
//   window itself or one it owns), or in a window tree that window does not block: requested itself;
// - otherwise (the operator cannot reach it): the innermost modal window.
// Null when there is no window at all. GUI thread only.
QWidget* ModalOwnerWidget(QWidget* requested);

// True when the window of owner, or a window up its chain of owners, is kept above the others (WS_EX_TOPMOST): a
// window it owns is then kept above the others too, or it would stack under its owner.
bool OwnerChainStaysOnTop(const QWidget* owner);
