// Helpers of the reader window tests: books written by makebook.py from a
// JSON layout, and a section of an INI file as Python's configparser reads it.
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// One note of a layout book: its tree level, id, title and kind.
inline QJsonObject note(int level, int id, const char* title, int kind) {
  return QJsonObject{{"level", level}, {"id", id}, {"title", QString::fromUtf8(title)}, {"kind", kind}};
}

// Writes folder/name from the layout; returns its path.
inline QString MakeLayoutBook(const QString& folder, const QString& name, const QJsonObject& layout) {
  const QString layoutFile = folder + "/" + name + ".json";
  QFile file(layoutFile);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(layout).toJson());
  file.close();
  QProcess python;
  python.start("/usr/bin/python3", {MAKEBOOK, "book", folder + "/" + name, "--layout", layoutFile});
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return folder + "/" + name;
}

// configparser's view of a section: "key=value" lines, sorted.
inline QStringList IniSectionByPython(const QString& file, const QString& section) {
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import configparser, sys\n"
                "p = configparser.ConfigParser(interpolation=None)\n"
                "p.optionxform = str\n"
                "p.read(sys.argv[1], encoding='utf-8')\n"
                "for k, v in p[sys.argv[2]].items(): print(k + '=' + v)\n",
                file, section});
  python.waitForFinished(30000);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  lines.sort();
  return lines;
}
