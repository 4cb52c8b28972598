// What the bookmark editor's and commands' tests share: the bookmarks
// window's fixture with a folder or two, the tests' web server
// (bookmark_test_server.h), message dialogs answered from a queue with
// their texts kept, the folder chooser answered with a folder, and editors
// made as the data module's commands make them.
#pragma once

#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "sections/vault/bookmarks/bookmarks_form_test_support.h"
#include "sections/vault/bookmarks/bookmark_test_server.h"
#include "foundation/winutils/window_utils.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/vault/bookmarks/url_form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QLabel>
#include <QPushButton>

#include <deque>

// Answers the message dialogs from Answers (then Default) and keeps their
// texts; with TickDontShow the "Don't show this again." box is ticked.
struct TBookmarkMessages {
    std::vector<QString> Texts;
    std::deque<int> Answers;
    int Default = mrYesSlot;
    bool TickDontShow = false;
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& Dialog) {
        Texts.push_back(Dialog.MessageLabel->text());
        if (TickDontShow && Dialog.cbdaa && !Dialog.cbdaa->isHidden())
            Dialog.cbdaa->setChecked(true);
        if (Answers.empty())
            return Default;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }};
    bool Saw(const QString& Text) const { return std::find(Texts.begin(), Texts.end(), Text) != Texts.end(); }
};

class BookmarkEditorTest : public BookmarksWindowTest {
protected:
    void SetUp() override
    {
        BookmarksWindowTest::SetUp();
        RegisterBookmarkEditor();
        if (topFolder() == 0)
            module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                               QString::fromLatin1(kBookmarkTopFolderName));
        general_ = folder("General");
    }
    void TearDown() override
    {
        for (TURLForm* editor : OpenBookmarkEditors()) {
            editor->SetModified(false);
            delete editor;
        }
        BookmarksWindowTest::TearDown();
    }
    // The next folder chooser picks FolderId (-1: cancelled).
    void chooseFolder(int FolderId)
    {
        module_->RunChooseFolderDialog = [FolderId](QDialog& Dialog) {
            if (FolderId < 0)
                return int(QDialog::Rejected);
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            QApplication::processEvents();
            TNavNode* node = WalkNavigatorNodes(*form.vst, true,
                                                [FolderId](TNavNode* Node) { return Node->Data()->Id == FolderId; });
            if (!node) {
                form.reject();
                return form.result();
            }
            form.vst->FocusAndSelect(node);
            form.btnOK->click();
            return form.result();
        };
    }
    // A new editor as the data module's add command makes it.
    TURLForm* newEditor()
    {
        auto* editor = dynamic_cast<TURLForm*>(MakeItemEditor(QStringLiteral("TURLForm")));
        editor->SetRecordId(-1);
        editor->InitNewBookmark();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    TURLForm* editEditor(int Id)
    {
        auto* editor = dynamic_cast<TURLForm*>(MakeItemEditor(QStringLiteral("TURLForm")));
        editor->SetRecordId(Id);
        editor->LoadBookmark();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    // A column of bookmark Id as text.
    QString stored(int Id, const char* Column)
    {
        EXPECT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(Id)));
        return module_->Bookmarks->GetAsWideString(Column);
    }
    int storedInt(int Id, const char* Column)
    {
        EXPECT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(Id)));
        return module_->Bookmarks->GetAsInteger(Column);
    }
    int rowCount() { return int(module_->Bookmarks->GetRecordCount()); }
    int general_ = 0;
};
