#pragma once

#include "recorders/recorder_model.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vostrand::recorders::ui {

struct RecorderEnvironment;

// `TOKBottomDlg4` "Настройка окна": the nine window options, captions, title, legend, axis
// titles and limits, the time window, colours, fonts, the schematic and the lock of the
// chart and the list.
class WindowSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The captions of the nine options, as the window lists them.
    static QStringList optionCaptions(const RecorderEnvironment& environment);
    // "Оставить", then the time windows from an hour to a year.
    static QStringList intervalItems(const RecorderEnvironment& environment);

    // `view` must carry the window's fonts (RecorderWindow::storeLook()).
    WindowSettingsDialog(const RecorderView& view, const RecorderEnvironment& environment,
                         QWidget* parent = nullptr);

    // OK, in the dialog's order: legend, caption, colours, title and fonts, lock, value axis
    // limits (each ignored when it is not a number), the time window, axis titles, the
    // logarithmic limits, then the options.
    void apply(RecorderView& view) const;

    QListWidget* optionsList() const { return m_options; }
    QLineEdit* captionBox() const { return m_caption; }
    QPlainTextEdit* titleBox() const { return m_title; }
    QCheckBox* centredBox() const { return m_centred; }
    QCheckBox* legendBox() const { return m_legend; }
    QLineEdit* leftTitleBox() const { return m_leftTitle; }
    QLineEdit* rightTitleBox() const { return m_rightTitle; }
    QLineEdit* leftMaxBox() const { return m_leftMax; }
    QLineEdit* leftMinBox() const { return m_leftMin; }
    QLineEdit* rightMaxBox() const { return m_rightMax; }
    QLineEdit* rightMinBox() const { return m_rightMin; }
    QDateTimeEdit* startBox() const { return m_start; }
    QComboBox* intervalBox() const { return m_interval; }
    QLineEdit* schematicBox() const { return m_schematic; }
    QPushButton* schematicButton() const { return m_chooseSchematic; }
    QCheckBox* lockBox() const { return m_lock; }
    void setColours(quint32 chart, quint32 grid);
    void setFonts(const FontLook& title, const FontLook& axes, const FontLook& list);

private:
    void optionChanged();
    QPushButton* fontButton(const QString& text, FontLook& font);
    QPushButton* colourButton(const QString& text, quint32& colour);

    QChar m_separator;
    quint32 m_chartColour = 0;
    quint32 m_gridColour = 0;
    FontLook m_titleFont;
    FontLook m_axesFont;
    FontLook m_listFont;
    QListWidget* m_options = nullptr;
    QLineEdit* m_caption = nullptr;
    QPlainTextEdit* m_title = nullptr;
    QCheckBox* m_centred = nullptr;
    QCheckBox* m_legend = nullptr;
    QLineEdit* m_leftTitle = nullptr;
    QLineEdit* m_rightTitle = nullptr;
    QLineEdit* m_leftMax = nullptr;
    QLineEdit* m_leftMin = nullptr;
    QLineEdit* m_rightMax = nullptr;
    QLineEdit* m_rightMin = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QComboBox* m_interval = nullptr;
    QLineEdit* m_schematic = nullptr;
    QPushButton* m_chooseSchematic = nullptr;
    QCheckBox* m_lock = nullptr;
};

} // namespace vostrand::recorders::ui
