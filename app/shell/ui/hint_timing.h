#pragma once

#include <QObject>
#include <QString>

namespace vostrand::shell::ui {

// The program's hint timing while its main window lives: a hint comes up 200 ms after the
// mouse rests on a control and stays 5000 ms (Qt's own defaults are about 700 ms and 10 s or
// more). Item views — the sensor list, the recorders' lists — show their rows' hints with the
// same timing. The previous application style comes back when this object goes.
class HintTiming : public QObject
{
    Q_OBJECT

public:
    static constexpr int kShowDelayMs = 200;
    static constexpr int kShowTimeMs = 5000;

    // Needs the QApplication.
    explicit HintTiming(QObject* parent = nullptr);
    ~HintTiming() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_previousStyle;
};

} // namespace vostrand::shell::ui
