/*
 * Builds the 连接 dialog: two radio choices, file or server, with the host, port, database and user
 * fields enabled only while the server choice is checked. The fields start from the current
 * location when it is a server address, which is parsed as a URL; otherwise the file choice is
 * checked and the user comes from USER. location() turns the choice back into the stored file path
 * or a server address. The 连接 button runs accept(), which checks and test-opens that location,
 * closing only on success and otherwise showing the error in the dialog.
 */
#include "app/connectdialog.h"

#include "bank/banklocation.h"
#include "bank/questionbank.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Gives every line edit an object name, an accessible name equal to its label, and a form row
// whose label ends in a full-width colon.
QLineEdit *addField(QFormLayout *form, const QString &label, const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    form->addRow(label + QStringLiteral("："), edit);
    return edit;
}

} // namespace

ConnectDialog::ConnectDialog(const QString &current, const QString &file, QWidget *parent)
    : QDialog(parent)
    , m_file(file)
{
    setObjectName(QStringLiteral("ConnectDialog"));
    setWindowTitle(QStringLiteral("连接题库"));

    // The file choice names the actual file, so the teacher sees which local bank it stands for.
    m_fileChoice = new QRadioButton(
        QStringLiteral("本机题库文件（%1）").arg(QDir::toNativeSeparators(file)), this);
    m_fileChoice->setObjectName(QStringLiteral("fileChoice"));
    m_serverChoice = new QRadioButton(QStringLiteral("服务器上的题库（PostgreSQL）"), this);
    m_serverChoice->setObjectName(QStringLiteral("serverChoice"));

    auto *form = new QFormLayout;
    // The left margin indents the server fields under the radio buttons they belong to.
    form->setContentsMargins(24, 0, 0, 0);
    m_host = addField(form, QStringLiteral("服务器"), "hostEdit");
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portEdit"));
    m_port->setAccessibleName(QStringLiteral("端口"));
    m_port->setRange(0, 65535);
    // 0 leaves the port to libpq: 5432 unless PGPORT says otherwise.
    m_port->setSpecialValueText(QStringLiteral("默认（5432）"));
    form->addRow(QStringLiteral("端口："), m_port);
    m_database = addField(form, QStringLiteral("数据库"), "databaseEdit");
    m_user = addField(form, QStringLiteral("用户"), "userEdit");
    auto *password = new QLabel(QStringLiteral("密码不在这里填写，程序也不保存：请放在文件 "
                                               "~/.pgpass 或环境变量 PGPASSWORD 中。"),
                                this);
    password->setWordWrap(true);
    form->addRow(password);

    if (BankLocation::isServer(current)) {
        // Trimmed before parsing, so spaces around a stored address do not spoil the URL.
        const QUrl url(current.trimmed());
        m_serverChoice->setChecked(true);
        m_host->setText(url.host());
        // QUrl::port() gives -1 when the address has no port; qMax turns that into 0, which the
        // spin box shows as the default.
        m_port->setValue(qMax(0, url.port()));
        // The path carries a leading slash: /school gives the database name school.
        m_database->setText(url.path().mid(1));
        m_user->setText(url.userName());
    } else {
        m_fileChoice->setChecked(true);
        // With no server address to start from, the user field is filled from the login name as a
        // likely guess; it stays disabled until the server choice is checked.
        m_user->setText(qEnvironmentVariable("USER"));
    }

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    // The text can be selected with the mouse so a driver message can be copied.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: #c00000"));
    // Hidden until accept() fails, so no empty space shows beneath the form.
    m_error->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("连接"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("connectButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Connected to the overriding accept(), so pressing 连接 tests the location before anything
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fileChoice);
    layout->addWidget(m_serverChoice);
    layout->addLayout(form);
    // QINGHE_BANK outranks what is chosen here; the teacher should know why a
    // choice seems to have no effect.
    if (const QString set = qEnvironmentVariable(BankLocation::EnvironmentVariable);
        !set.trimmed().isEmpty()) {
        auto *note = new QLabel(QStringLiteral("注意：环境变量 QINGHE_BANK 指定了题库 %1，"
                                               "程序启动时优先打开它，而不是这里的选择。")
                                    .arg(BankLocation::displayName(set.trimmed())),
                                this);
        note->setObjectName(QStringLiteral("environmentNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    // Only the server choice is watched: toggling it also covers the file choice, since the two
    // radio buttons exclude each other.
    connect(m_serverChoice, &QRadioButton::toggled, this, &ConnectDialog::updateFields);
    // Called once here, because toggled fires only on changes, not for the initial check.
    updateFields();
    setMinimumWidth(440);
}

// Only the checked radio button decides the result; the server fields keep their text while the
// file is chosen, but it is then ignored.
QString ConnectDialog::location() const
{
    if (m_fileChoice->isChecked())
        return m_file;
    // A port of 0 is passed as it is, for serverLocation to leave the port out.
    return BankLocation::serverLocation(m_user->text(), m_host->text(), m_port->value(),
                                        m_database->text());
}

void ConnectDialog::updateFields()
{
    for (QWidget *field : {static_cast<QWidget *>(m_host), static_cast<QWidget *>(m_port),
                           static_cast<QWidget *>(m_database), static_cast<QWidget *>(m_user)})
        field->setEnabled(m_serverChoice->isChecked());
}

void ConnectDialog::accept()
{
    const QString chosen = location();
    // BankLocation::problem catches a malformed location before any attempt to open it; its text
    // then takes the same path as a driver error.
    QString error = BankLocation::problem(chosen);
    if (error.isEmpty()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The bank is a local only: it tests that the location opens, and is gone when accept
        // returns. The wait cursor covers a server connection that may be slow.
        QuestionBank bank;
        const bool opened = bank.open(chosen, &error);
        QGuiApplication::restoreOverrideCursor();
        // Only a successful open closes the dialog; any other path leaves it open showing the
        // error.
        if (opened)
            return QDialog::accept();
    }
    // The driver's text comes in indented lines.
    m_error->setText(QStringLiteral("无法打开这个题库：") + error.simplified());
    m_error->show();
}
