// The catalogue of section "App" of "ZentavoSettings.ini" and the loading and
// saving of that section. The catalogue is one table of key, type, default
// and the option the key sets; defaults, loading, saving and the tests all
// walk it. Besides the plain keys the section holds indexed lists: the recent
// lists, the single-note windows open at exit, the colour dialog's custom
// colours, the 15 year-planner event types and the 72 navigator tree styles.
//
// Loading applies only the keys present in the file; an absent key leaves the
// option at its default. Saving writes every key. The value forms are those of
// TvelmRegistry (foundation/settings): Bool "1"/"0", Int and Colour signed
// decimal, Str with the quote escapes, DateTime "dd-mm-yyyy hh:nn:ss", Float
// with ".".
#pragma once

#include "app/settings/app_options.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <variant>
#include <vector>

class TvelmRegistry;

enum TOptionType { otBool, otInt, otColour, otStr, otFloat, otDateTime };

// Bool; Int and Colour; Float and DateTime; Str.
using TOptionValue = std::variant<bool, int32_t, double, QString>;

// A Str default that is a folder followed by the entry's default text.
enum TDefaultBase { dbNone, dbDataFolder, dbProgramFolder };

// Who gives the option its default: the data module at creation, or the
// start-up, which has read the key before the data module exists.
enum TOptionOwner { ooDataModule, ooStartUp };

struct TOptionEntry {
    QString Key;  // as written to the file
    TOptionType Type;
    TOptionValue Default;
    TDefaultBase Base = dbNone;
    TOptionOwner Owner = ooDataModule;
    std::function<TOptionValue(const TAppOptions&)> Get;
    std::function<void(TAppOptions&, const TOptionValue&)> Set;
};

// The plain keys of section "App", in the order they are written.
const std::vector<TOptionEntry>& AppOptionCatalogue();

// One field of the year-planner event types ("defPlanGrid_EventTypes_<i>.<Name>")
// or of the navigator tree styles ("DefTreeStyle.<i>.<Name>").
template <class Record>
struct TRecordField {
    QString Name;
    TOptionType Type;
    std::function<TOptionValue(const Record&)> Get;
    std::function<void(Record&, const TOptionValue&)> Set;
};
const std::vector<TRecordField<TPlannerEventType>>& PlannerEventTypeFields();
const std::vector<TRecordField<TFolderStyle>>& FolderStyleFields();
QString PlannerEventTypeKey(int index, const QString& field);
QString FolderStyleKey(int slot, const QString& field);

// The data folder: "Data Files" in the folder where the program keeps the
// files it writes (DataFolder of foundation/folders).
QString DataFilesFolder();
// The default of an entry, its folder base resolved.
TOptionValue OptionDefault(const TOptionEntry& entry);

// Gives every option owned by the data module its default, and the lists
// theirs (recent lists empty, the built-in custom colours, event types and
// tree styles).
void SetDefaultOptions(TAppOptions& options);

// Reads the open section into options (see the loading rules above) and
// works out the start section from arguments. notesToOpen receives, newest
// last, the single-note windows to reopen: present, not blank and existing.
void LoadAppSection(TvelmRegistry& registry, TAppOptions& options, const QStringList& arguments,
                    std::vector<TOpenZtNote>& notesToOpen);
// Writes every key of the open section: "LastParams" empty, the catalogue,
// the recent lists, openNotes (in the order given), the custom colours, the
// event types and the tree styles.
void SaveAppSection(TvelmRegistry& registry, const TAppOptions& options, const std::vector<TOpenZtNote>& openNotes);

// The section code given by the arguments: the last one that is exactly
// "-s0" .. "-s12"; -1 when none is.
int StartSectionArgument(const QStringList& arguments);

// The look of the Do Not Disturb command for a state.
struct TDoNotDisturbLook {
    int ImageIndex;
    QString Hint;
    QString Caption;
};
TDoNotDisturbLook DoNotDisturbLook(bool on);

// The floor of the automatic mail check interval (5 minutes).
constexpr int32_t kMinMailCheckInterval = 300000;
