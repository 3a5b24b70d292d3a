/*
 * Checks that Qt's standard button texts switch with the program's chosen language and that a
 * HintTiming object sets the tooltip wake-up delay and duration only while it exists. The first
 * test applies Qt's translation for the current language, then lets it follow later language
 * changes. The second test checks a plain widget's hint and a table row's hint inside the timing
 * object's scope, then checks that the delay changes once the scope ends.
 */
#include "core/lang.h"
#include "shell/qt_translations.h"
#include "shell/ui/hint_timing.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

namespace vostrand::shell {
namespace {

// Builds a fresh box on every call so the text comes from whichever translator is installed at
// that moment. The ampersands are stripped so "&Yes" compares as "Yes".
QString buttonText(QMessageBox::StandardButton which)
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // button() returns null for a button that was not set, so the argument must be Yes, No or
    // Cancel.
    return box.button(which)->text().remove(QLatin1Char('&'));
}

TEST(QtTranslations, standardButtonsSpeakTheChosenLanguageAndFollowTheMenu)
{
    core::Lang lang;
    ASSERT_EQ(lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang")), 1);
    QtTranslations qtTexts(QtTranslations::defaultFolders(QCoreApplication::applicationDirPath()));
    ASSERT_TRUE(qtTexts.apply(lang.currentId()))
        << "Qt's Russian translation is missing: scripts/install-deps.sh installs it";
    // From here on, setCurrentIndex calls install or remove the Qt translation without another
    // apply.
    qtTexts.follow(lang);
    EXPECT_EQ(buttonText(QMessageBox::Yes), QStringLiteral("Да"));
    EXPECT_EQ(buttonText(QMessageBox::No), QStringLiteral("Нет"));
    EXPECT_EQ(buttonText(QMessageBox::Cancel), QStringLiteral("Отмена"));

    ASSERT_TRUE(lang.setCurrentIndex(1)); // English: Qt's own texts
    EXPECT_FALSE(qtTexts.installed());
    EXPECT_EQ(buttonText(QMessageBox::Yes), QStringLiteral("Yes"));

    // Switching back has to reinstall the Russian translation.
    ASSERT_TRUE(lang.setCurrentIndex(0));
    EXPECT_EQ(buttonText(QMessageBox::Cancel), QStringLiteral("Отмена"));
}

TEST(HintTiming, hintsComeAfter200MsAndStayFiveSecondsWhileItLives)
{
    // Reads the style each time so it can show the delay both inside and after the timing object's
    // life.
    const auto wakeUpDelay = [] {
        return QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    };
    {
        const ui::HintTiming timing;
        EXPECT_EQ(wakeUpDelay(), 200);

        QWidget control;
        control.setToolTip(QStringLiteral("hint"));
        control.show();
        // Sending the help event directly runs the tooltip handling without waiting for the mouse.
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), control.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&control, &help);
        EXPECT_EQ(control.toolTipDuration(), 5000);

        // A list row's hint, which the view shows itself.
        QStandardItemModel model(2, 1);
        model.setData(model.index(1, 0), QStringLiteral("row two"), Qt::ToolTipRole);
        QTableView view;
        view.setModel(&model);
        view.show();
        // The centre of row two's rectangle makes the view take its hint from the ToolTipRole of
        // index (1, 0).
        const QPoint at = view.visualRect(model.index(1, 0)).center();
        QHelpEvent rowHelp(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &rowHelp);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("row two"));
        // Hidden so that the tooltip does not carry over into later checks.
        QToolTip::hideText();
    }
    EXPECT_NE(wakeUpDelay(), 200) << "the application's timing comes back";
}

} // namespace
} // namespace vostrand::shell
