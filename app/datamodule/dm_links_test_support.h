// What the link tests share: a data module with the template database
// open and a user signed in who holds every section and both link rights,
// section windows that each show a related-links list, a recorder of the
// message dialogs, and readers of the Links rows (through the data front and
// through the engine's SQL tool on the closed file).
#pragma once

#include "app/datamodule/dm.h"

#include "app/datamodule/dm_sections_test_support.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVariant>


// A section window that shows a related-links list; as the calendar, it
// may name another kind of item for its list.
class TLinksSectionWindow : public TRecordingSection {
public:
    TLinksSectionWindow(int Code, QStringList& Log) : TRecordingSection(Code, Log)
    {
        List = new TRelatedLinksList(PanelBodyBack());
        PanelBodyBack()->layout()->addWidget(List);
    }
    TRelatedLinksList* RelatedLinksList() const override { return List; }
    bool RelatedLinksItem(int& Type, int& Id) const override
    {
        ++Refreshes;
        if (CalendarType == 0)
            return false;
        Type = CalendarType;
        Id = CalendarId;
        return true;
    }
    TRelatedLinksList* List;
    int CalendarType = 0;
    int CalendarId = 0;
    // The calendar is asked once in each refresh of all lists.
    mutable int Refreshes = 0;
};

class TLinksListRegistrations {
public:
    TLinksListRegistrations(std::vector<int> Codes, QStringList& Log) : codes_(std::move(Codes))
    {
        for (int code : codes_)
            RegisterSectionWindow(code,
                                  [&Log](int Code) -> TBaseSubForm* { return new TLinksSectionWindow(Code, Log); });
    }
    ~TLinksListRegistrations()
    {
        for (int code : codes_)
            RegisterSectionWindow(code, {});
    }

private:
    std::vector<int> codes_;
};

// The rights of the fixture's user: every section, adding and removing
// related links, editing tasks, contacts, bookmarks and resources.
const std::vector<int> kLinkUserRights = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 23, 24, 26, 29, 35, 38, 103};

// What a shown dialog said, and which button answered it.
struct TLinkAsked {
    QString Message;
    QString YesCaption;
    QString NoCaption;
    bool DontShowOffered = false;
};

class TdmItemLinks : public TdmSectionsBase {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        TdmSectionsBase::SetUp();
        OpenDatabase();
        SignIn(kLinkUserRights);
        module->DatabaseOpen = true;
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            asked.push_back({Dialog.MessageLabel->text(), Dialog.Button2->isHidden() ? "" : Dialog.Button2->text(),
                             Dialog.MMButton1->isHidden() ? "" : Dialog.MMButton1->text(), !Dialog.cbdaa->isHidden()});
            if (tickDontShow)
                Dialog.cbdaa->setChecked(true);
            return answer;
        });
    }
    void TearDown() override
    {
        presenter_.reset();
        if (module && module->Connected())
            module->CloseDatabase();
        TdmSectionsBase::TearDown();
    }

    // The Links rows as "FromIdType:FromId>ToIdType:ToId", in id order.
    QStringList LinkRows()
    {
        QStringList rows;
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM Links ORDER BY id");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            rows << QStringLiteral("%1:%2>%3:%4")
                        .arg(query.GetAsInteger("FromIdType"))
                        .arg(query.GetAsInteger("FromId"))
                        .arg(query.GetAsInteger("ToIdType"))
                        .arg(query.GetAsInteger("ToId"));
        return rows;
    }
    // The same rows read by the engine's SQL tool on the closed file.
    QStringList LinkRowsByZtsql()
    {
        module->CloseDatabase();
        const ProgramResult result = RunProgram(
            {ZT_ZTSQL, "-c", "SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id", file});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        QStringList rows;
        static const QRegularExpression numbers(QStringLiteral("^\\s*(-?\\d+)\\D+(-?\\d+)\\D+(-?\\d+)\\D+(-?\\d+)\\s*$"));
        for (const QString& line : QString::fromStdString(result.output).split('\n'))
            if (const auto match = numbers.match(line); match.hasMatch())
                rows << match.captured(1) + ":" + match.captured(2) + ">" + match.captured(3) + ":" + match.captured(4);
        return rows;
    }
    // Appends a row of Values to Table: texts as wide text ("Notes" as a
    // memo), whole numbers, dates (doubles) and truth values; its id.
    int AddRow(TVelmDBTable& Table, const std::vector<std::pair<const char*, QVariant>>& Values)
    {
        Table.Append();
        for (const auto& [name, value] : Values) {
            if (value.typeId() == QMetaType::QString && std::string(name) == "Notes")
                Table.SetWideMemo(name, value.toString());
            else if (value.typeId() == QMetaType::QString)
                Table.SetAsWideString(name, value.toString());
            else if (value.typeId() == QMetaType::Double)
                Table.SetAsDateTime(name, value.toDouble());
            else if (value.typeId() == QMetaType::Bool)
                Table.SetAsBoolean(name, value.toBool());
            else
                Table.SetAsInteger(name, value.toInt());
        }
        EXPECT_TRUE(Table.Post());
        return int(Table.GetLastAutoIncValue("id"));
    }
    int AddTask(const QString& Subject)
    {
        TVelmDBTable& tasks = *module->TaskEvents;
        tasks.Append();
        tasks.SetAsWideString("Subject", Subject);
        tasks.SetAsInteger("FolderId", 0);
        EXPECT_TRUE(tasks.Post());
        return int(tasks.GetLastAutoIncValue("id"));
    }

    std::vector<TLinkAsked> asked;
    int answer = mrYesSlot;
    bool tickDontShow = false;

private:
    std::unique_ptr<TScopedDynaMessPresenter> presenter_;
};
