#pragma once
// Shared by the tip window tests: a QApplication, and a temporary program
// folder with its tips file and an INI settings file for NextOffset.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/shell/tips_window.h"
#include "support/form_fixture.h"

namespace corvala::shell {

class TipFolder : public ::testing::Test {
  protected:
    // The per-user settings store goes to a test location.
    static void SetUpTestSuite() {
        QStandardPaths::setTestModeEnabled(true);
        corvala::testing::app();
    }
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    TipPlaces places() const { return {dir_.path(), dir_.filePath("settings.ini")}; }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    void writeFile(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    void writeTips(const QByteArray& bytes) const { writeFile("tips.txt", bytes); }

    // NextOffset as the settings file holds it, read as plain text;
    // empty when it isn't there.
    QString storedOffset() const {
        QFile file(places().settingsFile);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QString text = QString::fromLatin1(file.readAll());
        const auto match =
            QRegularExpression(QStringLiteral("\\[Parameters\\]\\s*\\nNextOffset=([^\\n]*)\\n"))
                .match(text);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    // Written through QSettings: it caches a file by size and time, so a
    // same-sized file written directly within one second would go unseen.
    void storeOffset(const char* value) const {
        QSettings store(places().settingsFile, QSettings::IniFormat);
        store.setValue(QStringLiteral("Parameters/NextOffset"), QString::fromLatin1(value));
    }

    QTemporaryDir dir_;
};

} // namespace corvala::shell
