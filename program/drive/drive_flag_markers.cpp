// The driver's flag markers commands (see drive.h), on the flag markers
// editor as the data module's "Flag Markers" action makes it, kept open
// offscreen from the first command to "flags save" (its questions answered
// with "answer"):
//   flags add NAME          "&Add", NAME typed into the new row's name
//   flags rename OLD NEW    the row of OLD renamed in place
//   flags delete NAME       the row selected and "&Delete" (asks)
//   flags up NAME, flags down NAME   "&Up" / "D&own" on the row
//   flags list              "FLAG <name>" for every row shown, in order
//   flags save              "&Save": "FLAGS saved", or "FLAGS not-saved"
//                           with the dialog still open
// A NAME may be written in double quotes (OLD too).
#include "program/drive/drive.h"
#include "program/drive/drive_tool_window.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_table.h"
#include "sections/tasks/flagmarkers/flag_markers_form.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

namespace {

QPointer<TFlagMarkersForm>& openEditor()
{
    static QPointer<TFlagMarkersForm> editor;
    return editor;
}

TFlagMarkersForm* flagEditor(TDriveContext& Context)
{
    return DriveToolWindow(Context, openEditor(), QStringLiteral("TFlagMarkersForm"),
                           dm && dm->FlagMarkers && dm->FlagMarkers->GetActive(), QStringLiteral("flags"));
}

// A quoted first name and the rest, else the first word and the rest.
std::pair<QString, QString> firstName(const QString& Text) { return DriveFirstWord(Text); }

QString unquotedName(const QString& Text) { return firstName(Text).first; }

bool focusName(TDriveContext& Context, TFlagMarkersForm& Editor, const QString& Name)
{
    for (int index = 0; index < Editor.Flags().Count(); ++index)
        if (!Editor.Flags().At(index).Hidden && Editor.Flags().At(index).Name == Name) {
            Editor.FocusRow(index);
            QApplication::processEvents();
            return true;
        }
    Context.Fail(QStringLiteral("flags: no row shows \"%1\"").arg(Name));
    return false;
}

// Types Name into the row's open in-place editor and commits it.
void typeName(TDriveContext& Context, TFlagMarkersForm& Editor, const QString& Name)
{
    QApplication::processEvents();
    auto* editor = Editor.vstFlags->findChild<QLineEdit*>();
    if (!editor || !editor->isVisible()) {
        Context.Fail(QStringLiteral("flags: no name editor is open"));
        return;
    }
    editor->selectAll();
    editor->insert(Name);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

}  // namespace

ZT_DRIVE_COMMAND(flags)
{
    const auto [verb, rest] = firstName(Argument);
    TFlagMarkersForm* editor = flagEditor(Context);
    if (!editor)
        return;
    if (verb == QLatin1String("add")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("flags add needs a name"));
        editor->AddClick();
        typeName(Context, *editor, unquotedName(rest));
    } else if (verb == QLatin1String("rename")) {
        const auto [old, name] = firstName(rest);
        if (name.isEmpty())
            return Context.Fail(QStringLiteral("flags rename needs the old and the new name"));
        if (!focusName(Context, *editor, old))
            return;
        editor->RenameClick();
        typeName(Context, *editor, unquotedName(name));
    } else if (verb == QLatin1String("delete") || verb == QLatin1String("up") || verb == QLatin1String("down")) {
        if (!focusName(Context, *editor, unquotedName(rest)))
            return;
        if (verb == QLatin1String("delete"))
            editor->DeleteClick();
        else if (verb == QLatin1String("up"))
            editor->UpClick();
        else
            editor->DownClick();
    } else if (verb == QLatin1String("list")) {
        for (const TFlagMarkerRow& row : editor->Flags().Rows())
            if (!row.Hidden)
                Context.Print(QStringLiteral("FLAG ") + row.Name);
    } else if (verb == QLatin1String("save")) {
        const bool saved = editor->SaveClick();
        Context.Print(saved ? QStringLiteral("FLAGS saved") : QStringLiteral("FLAGS not-saved"));
        if (saved)
            delete editor;
    } else {
        Context.Fail(QStringLiteral("flags: unknown command \"%1\"").arg(verb));
    }
    QApplication::processEvents();
}
