#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// 连接: which bank the program opens, the file beside it (tkb.mdb) or a
// database on a PostgreSQL server. A choice is tried before the dialog closes;
// a failure stays in the dialog with the driver's text. No password is asked
// for: libpq takes it from PGPASSWORD or ~/.pgpass.
class ConnectDialog : public QDialog
{
    Q_OBJECT

public:
    // current: the open bank's location; file: the bank file that the choice
    // 本机题库文件 stands for.
    ConnectDialog(const QString &current, const QString &file, QWidget *parent = nullptr);

    // The chosen location: file, or the server's postgresql:// address.
    QString location() const;

    void accept() override;

private:
    void updateFields();

    QString m_file;
    QRadioButton *m_fileChoice = nullptr;
    QRadioButton *m_serverChoice = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLabel *m_error = nullptr;
};
