/*
 * Builds a SensorPrompts whose four callbacks show Qt's standard modal dialogs for entering text,
 * picking from a list, choosing a colour and choosing a font. Each callback returns the chosen
 * value, or an empty optional when the user cancels, so a caller can tell a cancel from an empty
 * answer.
 */
#include "acquisition/ui/sensor_prompts.h"

#include "core/text_table.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>

namespace vostrand::acquisition::ui {

SensorPrompts SensorPrompts::dialogs()
{
    SensorPrompts prompts;
    prompts.text = [](QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& preset) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, caption, core::withLineFeeds(prompt),
                                                   QLineEdit::Normal, preset, &ok);
        // `ok` is false only on cancel, so an empty text the user confirmed still comes back as a
        // value.
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    prompts.choice = [](QWidget* parent, const QString& caption, const QString& label,
                        const QStringList& items, int current) -> std::optional<int> {
        bool ok = false;
        const QString item = QInputDialog::getItem(parent, caption, core::withLineFeeds(label),
                                                   items, current, false, &ok);
        // The list is not editable, so the item is always one of `items`; indexOf returns the
        // first match, so duplicate entries map to the first one's index.
        return ok ? std::optional<int>(static_cast<int>(items.indexOf(item))) : std::nullopt;
    };
    prompts.colour = [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(initial, parent);
        // QColorDialog reports a cancel as an invalid colour, not as a flag.
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    };
    prompts.font = [](QWidget* parent, const QFont& initial) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, parent);
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    return prompts;
}

} // namespace vostrand::acquisition::ui
