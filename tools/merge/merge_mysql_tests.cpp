// The mail merge on a local file and on a MariaDB server: the same contacts
// give the same labels, read back from the PDF file by poppler, on both.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "tools/merge/merge_test_support.h"

#include <QTemporaryDir>

namespace {

TEST(MergeOnBothEngines, LabelsOfThreeContactsComeOutAlikeOneLabelPerPage)
{
    QStringList local, server;
    RunOnBothEngines(
        [](Tdm& Module) {
            QTemporaryDir dir;
            return RunLabelMerge(Module, dir.path());
        },
        local, server);
    EXPECT_EQ(local, server);
    ASSERT_GE(local.size(), 9) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], "copies 3");
    EXPECT_EQ(local[1], "pages 3");
    EXPECT_EQ(local[2], "size 297 x 420 pts");
    EXPECT_EQ(local[3], "page 1: Ann Smith");
    EXPECT_EQ(local[5], QString::fromUtf8("page 2: Zoë Ångström|Flat 2|Rue de l'Église 5|FRANCE"));
    EXPECT_EQ(local[7], QString::fromUtf8("page 3: Łukasz Nowak|Nowak & Syn|Poland"));
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowTestsWithMariaDbServer(argc, argv);
}
