/*
 * Checks that MessageAsker::displayed turns lone carriage returns and CR LF pairs into one line
 * feed each, and leaves text without breaks as it is.
 */
#include "core/ui/message_asker.h"

#include <gtest/gtest.h>

namespace vostrand::core::ui {
namespace {

TEST(MessageAsker, boxesBreakLinesWhereTheTextsDo)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {"Не выбрана база данных\r\rВыберите или создайте базу",
         "Не выбрана база данных\n\nВыберите или создайте базу"},
        {"Завершение VostrandNet\r\n\r\n Вы уверены ?", "Завершение VostrandNet\n\n Вы уверены ?"},
        {"одна строка", "одна строка"},
    };
    // Each case prints its input when it fails, so a wrong break shows which source form caused
    // it.
    for (const auto& c : cases)
        EXPECT_EQ(MessageAsker::displayed(c.text), c.shown) << c.text.toStdString();
}

} // namespace
} // namespace vostrand::core::ui
