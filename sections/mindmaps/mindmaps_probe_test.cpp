// The window end to end through mindmaps_probe on a copy of the template:
// a folder and a map made, three blocks and two connectors saved twice and
// counted with ztsql, the same map after a reload, a removed block gone
// after a save and back after leaving without saving.
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/testsupport/python_reference.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MindMapsProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        file_ = dir_.path().toStdString() + "/probe.zt3";
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(file_);
        ruv::StopDatabaseEngine();
    }
    // The probe's lines for Script; the exit code must be 0.
    QStringList probe(const QString& Script)
    {
        const QString path = dir_.filePath(QStringLiteral("script%1.txt").arg(++scripts_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Script.toUtf8());
        file.close();
        const ProgramResult result = RunProgram({MINDMAPS_PROBE, file_, path.toStdString()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return QString::fromStdString(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    std::string ztsql(const std::string& Sql)
    {
        const ProgramResult result = RunProgram({ZTSQL, "-c", Sql, file_});
        EXPECT_EQ(result.exitCode, 0) << Sql;
        return result.output;
    }
    static QStringList only(const QStringList& Lines, const char* Prefix)
    {
        QStringList kept;
        for (const QString& line : Lines)
            if (line.startsWith(QLatin1String(Prefix)))
                kept << line;
        return kept;
    }
    static int number(const QStringList& Lines, const char* Prefix)
    {
        const QStringList found = only(Lines, Prefix);
        return found.isEmpty() ? -1 : found.last().section(QLatin1Char(' '), 1, 1).toInt();
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    int scripts_ = 0;
};

TEST_F(MindMapsProbeTest, AMapDrawnSavedAndReloadedIsTheSameMap)
{
    const QStringList made = probe(QStringLiteral("add-folder Projects\n"
                                                  "add-map Garden\n"
                                                  "block 20 30 Soil loam and compost\n"
                                                  "block 260 30 Seeds\n"
                                                  "block 140 220 Harvest\n"
                                                  "connect 0 1\n"
                                                  "connect 1 2\n"
                                                  "save\n"
                                                  "move 2 150 240\n"
                                                  "save\n"));
    const int map = number(made, "map ");
    ASSERT_GT(map, 0);
    EXPECT_GT(number(made, "folder "), 0);
    const QStringList blocks = only(made, "block ");
    ASSERT_EQ(blocks.size(), 3) << made.join('\n').toStdString();
    EXPECT_EQ(only(made, "connector ").size(), 2);
    const std::string id = std::to_string(map);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + id + ";"), "n\n3\n");
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM CellLinks WHERE MindMapId = " + id + ";"), "n\n2\n");
    EXPECT_EQ(ztsql("SELECT FolderType FROM Folders WHERE id = " + id + ";"), "FolderType\n402\n");

    // The window opened again on the file shows the same map.
    const QStringList reloaded = probe(QStringLiteral("select %1\nreload\n").arg(map));
    EXPECT_EQ(only(reloaded, "block "), blocks);
    EXPECT_EQ(only(reloaded, "connector "), only(made, "connector "));
    EXPECT_TRUE(blocks[2].contains(QStringLiteral(" 150 240 ")));

    // Removed and saved: the row is gone. Removed and left unsaved: back.
    const QStringList dropped = probe(QStringLiteral("select %1\nremove 0\nleave nosave\nreload\n").arg(map));
    EXPECT_EQ(only(dropped, "block ").size(), 3);
    EXPECT_EQ(only(dropped, "message: ").size(), 1);
    const QStringList removed = probe(QStringLiteral("select %1\nremove 0\nsave\nreload\n").arg(map));
    EXPECT_EQ(only(removed, "block ").size(), 2);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + id + ";"), "n\n2\n");
    const QString firstRecord = blocks[0].section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE id = " + firstRecord.toStdString() + ";"), "n\n0\n");
}

TEST_F(MindMapsProbeTest, DeletingAMapTakesItsRows)
{
    const QStringList made = probe(QStringLiteral("add-map Doomed\nblock 10 10 One\nblock 200 10 Two\nconnect 0 1\n"
                                                  "save\ndelete-node\n"));
    const int map = number(made, "map ");
    const QStringList messages = only(made, "message: ");
    ASSERT_EQ(messages.size(), 1) << made.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Are you sure you want to delete this Zurezuvid?")));
    EXPECT_EQ(map, -1);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs;"), "n\n0\n");
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM CellLinks;"), "n\n0\n");
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 402;"), "n\n0\n");
}

}  // namespace
