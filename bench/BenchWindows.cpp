/*
 * Creates the one Qt application on first use and gives the hidden parent its widget, which must
 * exist before a list is created in it.
 */
#include "BenchWindows.h"

#include "platform/ListCtrl.h"

#include <QApplication>
#include <QWidget>

namespace bench {

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "korla_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt picks its platform while the application is constructed, so the variable is set
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

HiddenParent::HiddenParent()
{
    AttachWidget(new QWidget());
}

BOOL HiddenParent::CreateReportList(CListCtrl& list, UINT id)
{
    return list.Create(WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, RECT{0, 0, 600, 400}, this, id);
}

}  // namespace bench
