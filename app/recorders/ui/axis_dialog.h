#pragma once

#include "recorders/recorder_model.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;

namespace vostrand::recorders::ui {

struct RecorderEnvironment;

// `TOKBottomDlg1`, opened by a click on an axis: the time axis' interval and whether labels
// show under it, or a value axis' limits, title and logarithmic scale.
class AxisDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Axis
    {
        Time,
        Left,
        Right,
    };

    AxisDialog(Axis axis, const RecorderView& view, const RecorderEnvironment& environment,
               QWidget* parent = nullptr);

    // What OK does to the view. A limit that is not a number leaves the axis as it was; a
    // logarithmic scale over values that are not all positive is switched off. `message`
    // then says why, for the user.
    struct Outcome
    {
        bool changed = false;
        QString message;
    };
    Outcome apply(RecorderView& view) const;

    // The limit as the dialog shows it: exponent form for a logarithmic axis or a magnitude
    // below 0.001, else three decimals.
    static QString limitText(double value, bool logarithmic, QChar decimalSeparator);

    QDateTimeEdit* fromBox() const { return m_from; }
    QDateTimeEdit* toBox() const { return m_to; }
    QCheckBox* noLabelsBox() const { return m_noLabels; }
    QLineEdit* maximumBox() const { return m_maximum; }
    QLineEdit* minimumBox() const { return m_minimum; }
    QLineEdit* titleBox() const { return m_title; }
    QCheckBox* logarithmicBox() const { return m_logarithmic; }

private:
    Axis m_axis;
    const RecorderEnvironment& m_environment;
    QChar m_separator;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QCheckBox* m_noLabels = nullptr;
    QLineEdit* m_maximum = nullptr;
    QLineEdit* m_minimum = nullptr;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_logarithmic = nullptr;
};

} // namespace vostrand::recorders::ui
