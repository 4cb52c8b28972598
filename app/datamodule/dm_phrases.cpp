// The quotes-and-phrases side database ("CommonStuff"). Its file, its
// tables and their creation belong to the quotes-and-phrases tools, which
// replace this member when they come; until then the data module opens
// nothing here, so the home page's quotation stays "??".
#include "app/datamodule/dm.h"

#include "data/front/velm_db_table.h"

bool Tdm::OpenPhrasesDatabase()
{
    return PhraseProperties && PhraseProperties->GetActive();
}
