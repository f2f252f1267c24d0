// Layout faults of a created window as its operator would meet them, found on the window's real widgets: controls
// outside the client area, visible siblings drawn over each other, texts cut by their control, a window opened
// away from its owner's centre.
#pragma once

#include <string>
#include <vector>

class CWnd;

// The faults of window and of the child dialogs it holds (pages, embedded panes), one line each:
// - a visible control that does not lie wholly inside its parent's client area (a child dialog may reach past it:
//   then its controls must lie inside the part that shows);
// - two visible sibling controls that overlap; a group box, frame or child dialog may hold controls that lie
//   wholly inside it, but one that only reaches into it is a fault;
// - a static text, push button, check box, radio button, group box title or row of tabs that does not fit its control,
//   measured with the control's own font.
std::vector<std::string> LayoutFaults(CWnd& window);

// Empty when the top-level window's frame is centred on owner's frame (within two pixels); else what is wrong.
std::string CentringFault(CWnd& window, CWnd& owner);

// Empty when the centre of the top-level window's frame lies on owner's frame (a window the program places over
// its owner, off its centre); else where it opened.
std::string OverOwnerFault(CWnd& window, CWnd& owner);

// The faults as one text for a test's failure message.
std::string JoinFaults(const std::vector<std::string>& faults);
