/*
 * Shows a modal combo-box choice under a label, with OK and Cancel, and reports the chosen row.
 * The constructor builds the widgets and preselects a row. `choose` makes a dialog on the stack,
 * runs it with `exec` and reads `selectedIndex` only after it closes. Cancel, or an empty list,
 * becomes no value.
 */
#include "devices/ui/choice_dialog.h"

#include "core/lang.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vostrand::devices::ui {

ChoiceDialog::ChoiceDialog(const core::Lang& lang, const QString& label, const QStringList& choices,
                           int selected, QWidget* parent)
    : QDialog(parent)
    , m_label(new QLabel(label, this))
    , m_choices(new QComboBox(this))
{
    setObjectName(QStringLiteral("TOKBottomDlg5"));
    setWindowTitle(lang.text(u"Choose"));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_choices->setObjectName(QStringLiteral("ComboBox1"));
    m_choices->addItems(choices);
    // An out-of-range `selected`, such as -1 or 5 with three choices, is ignored. The combo box
    // then keeps the row `addItems` left current: the first one, or none when `choices` is empty.
    if (selected >= 0 && selected < choices.size())
        m_choices->setCurrentIndex(selected);
    // With the combo box as the label's buddy, the label's mnemonic moves the focus to the combo
    // box.
    m_label->setBuddy(m_choices);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(lang.text(u"CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_choices);
    layout->addWidget(buttons);
    // With `SetFixedSize` the dialog takes the layout's size hint and cannot be resized by the
    // user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int ChoiceDialog::selectedIndex() const
{
    return m_choices->currentIndex();
}

std::optional<int> ChoiceDialog::choose(QWidget* parent, const core::Lang& lang,
                                        const QString& label, const QStringList& choices,
                                        int selected)
{
    ChoiceDialog dialog(lang, label, choices, selected, parent);
    // `currentIndex` is -1 when `choices` is empty, so OK on an empty list still gives no value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedIndex() < 0)
        return std::nullopt;
    // The result is an index into `choices` as passed; callers map it back to their own values.
    return dialog.selectedIndex();
}

} // namespace vostrand::devices::ui
