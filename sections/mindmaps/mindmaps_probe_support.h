// The fixture of the tests that run mindmaps_probe: a private settings
// folder, a copy of the template database, the probe run on a script, ztsql
// on the file and small readers of the probe's lines.
#pragma once

#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    // A saved map "Garden" of four blocks at (20, 30), (260, 30), (140, 220)
    // and (400, 220); its id.
    int fourBlockMap()
    {
        const QStringList made = probe(QStringLiteral("add-map Garden\nblock 20 30 One\nblock 260 30 Two\n"
                                                      "block 140 220 Three\nblock 400 220 Four\nsave\n"));
        const int map = number(made, "map ");
        EXPECT_GT(map, 0);
        return map;
    }
    // The value shown by a page's control in a dump ("panel NAME VALUE STATE").
    static QString shown(const QStringList& Lines, const QString& Name)
    {
        for (const QString& line : Lines)
            if (line.startsWith(QStringLiteral("panel ") + Name + QLatin1Char(' ')))
                return line.mid(7 + Name.size());
        return {};
    }
    std::string column(int Map, const std::string& Name, const std::string& Where)
    {
        return ztsql("SELECT " + Name + " FROM MindMapRecs WHERE MindMapId = " + std::to_string(Map) + " AND " +
                     Where + ";");
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    int scripts_ = 0;
};
