// The driver's section commands (see drive.h):
//   section CODE   runs Tdm.ShowSection(CODE); prints "SECTION current=<code>
//                  window=<class of the window shown, or none>"
//   windows        one line per existing section window: "WINDOW code=<code>
//                  class=<class> visible=<0|1> docked|free"
//   sectionframe CODE  forgets the window registered for CODE, so the section
//                  shows the common section frame from then on
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/sections/section_codes.h"
#include "app/sections/section_frame.h"
#include "app/sections/section_window.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/main_host.h"

namespace {

// The frame while a section has no window of its own, else the section's class.
QString sectionClassName(int Code, const TBaseSubForm* Window)
{
    if (dynamic_cast<const TSectionFrame*>(Window))
        return QStringLiteral("TSectionFrame");
    const TSectionInfo* info = SectionInfo(Code);
    return QString::fromLatin1(info ? info->WindowClass : "none");
}

} // namespace

ZT_DRIVE_COMMAND(section)
{
    bool ok = false;
    const int code = Argument.trimmed().toInt(&ok);
    if (!ok)
        return Context.Fail(QStringLiteral("section needs a section code, not \"%1\"").arg(Argument));
    if (!dm)
        return Context.Fail(QStringLiteral("section: the data module is gone"));
    dm->ShowSection(code);
    const int current = dm->CurrentSection();
    // Home stands in for every section while no database is open.
    const int shownCode = dm->DatabaseOpen ? current : kHomeSection;
    const TBaseSubForm* window = dm->SectionWindow(shownCode);
    Context.Print(QStringLiteral("SECTION current=%1 window=%2")
                      .arg(current)
                      .arg(window && window->isVisible() ? sectionClassName(shownCode, window)
                                                         : QStringLiteral("none")));
}

ZT_DRIVE_COMMAND(windows)
{
    if (!dm)
        return;
    for (int code = 0; code < kSectionCount; ++code) {
        const TBaseSubForm* window = dm->SectionWindow(code);
        if (!window)
            continue;
        const bool docked = Main && window->parentWidget() == Main->PanelHolder;
        Context.Print(QStringLiteral("WINDOW code=%1 class=%2 visible=%3 %4")
                          .arg(code)
                          .arg(sectionClassName(code, window))
                          .arg(window->isVisible() ? 1 : 0)
                          .arg(docked ? QStringLiteral("docked") : QStringLiteral("free")));
    }
}

ZT_DRIVE_COMMAND(sectionframe)
{
    bool ok = false;
    const int code = Argument.trimmed().toInt(&ok);
    if (!ok || !SectionInfo(code))
        return Context.Fail(QStringLiteral("sectionframe needs a section code, not \"%1\"").arg(Argument));
    RegisterSectionWindow(code, {});
}
