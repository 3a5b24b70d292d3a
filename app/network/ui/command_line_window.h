#pragma once

#include "acquisition/ui/dialog_context.h"
#include "acquisition/ui/job_runner.h"
#include "core/ui/file_prompt.h"

#include <memory>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::network {
class CommandRun;
}

namespace vostrand::network::ui {

// "Командная строка " (`TForm10`): hand-written Modbus ASCII commands for the listed devices,
// composed with a small builder or typed, kept as macros ("*.vma") and run in order, each
// over its device's own link; the replies are shown raw and as register values. Made once
// and shown or hidden (closing hides it); its lists survive hiding. A run is one Bus job
// between polling passes; the window stays live and the run button stops it.
class CommandLineWindow : public QDialog
{
    Q_OBJECT

public:
    CommandLineWindow(acquisition::AcquisitionThread& acquisition, const core::Lang& lang,
                      core::ui::MessageAsker& asker, acquisition::ui::DialogContext context,
                      QWidget* parent = nullptr);
    ~CommandLineWindow() override;

    // `N27`: refills the device chooser from the device list and shows the window.
    void showWindow();
    // Tests answer the file dialogs; the window keeps a reference.
    void setFilePrompt(core::ui::FilePrompt& prompt) { m_prompt = &prompt; }

    bool running() const { return m_runner->busy(); }

    void runCommands();  // "Выполнить" (F9); while running it stops the run
    void addCommand();   // "Добавить команду "
    void deleteLast();   // "Удалить последнюю "
    void saveCommands(); // "Сохранить команды"
    void openCommands(); // "Открыть из файла"
    void saveAnswers();  // "Сохранить ответы"

signals:
    void runFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void modeChanged();
    void fillDevices();
    void runDone();
    void setRunning(bool running);
    void rememberMacrosFolder(const QString& folder);
    // A save dialog that asks before replacing a file (`head` + path + `tail`); null when
    // given up. "No" asks for another file.
    std::optional<QString> askSavePath(const core::ui::FileQuestion& question, const QString& head,
                                       const QString& tail);
    QString text(QStringView name) const;

    acquisition::AcquisitionThread& m_acquisition;
    const core::Lang& m_lang;
    core::ui::MessageAsker& m_asker;
    acquisition::ui::DialogContext m_context;
    core::ui::FilePrompt m_dialogs;
    core::ui::FilePrompt* m_prompt = &m_dialogs;
    QString m_macrosFolder;
    std::shared_ptr<CommandRun> m_run;
    acquisition::ui::JobRunner* m_runner;

    QComboBox* m_device = nullptr;
    QRadioButton* m_read = nullptr;
    QRadioButton* m_write = nullptr;
    QLineEdit* m_register = nullptr;
    QLineEdit* m_countOrChannel = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_value = nullptr;
    QPlainTextEdit* m_commands = nullptr;
    QPlainTextEdit* m_answers = nullptr;
    QCheckBox* m_clearAnswers = nullptr;
    QCheckBox* m_hex = nullptr;
    QLabel* m_macroName = nullptr;
    QPushButton* m_runButton = nullptr;
};

} // namespace vostrand::network::ui
