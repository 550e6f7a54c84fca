#pragma once

#include "bank/richtext.h"

#include <QHash>
#include <QTextEdit>

// A text field of the question editor with its formatting and pictures: the
// runs show as formatted text, the pictures inline after it. Pasting takes
// pictures and plain text only (no fonts from elsewhere). Pictures are checked
// (PictureData::sniff) before they are decoded for the screen, and decoded
// within a memory limit.
class RichFieldEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichFieldEdit(QWidget *parent = nullptr);

    // The field as stored: plain text, runs (empty for plain), pictures.
    void setField(const QString &plain, const TextRuns &runs, const QList<Picture> &pictures);
    QString plainField() const;
    // Formatted runs of plainField(); empty when nothing is formatted.
    TextRuns runs() const;
    QList<Picture> pictures() const;

    // Inserts a picture at the cursor; false with why when it is refused.
    bool insertPicture(const QByteArray &bytes, QString *error);

    // Formats of the selection (or of what is typed next).
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleScript(TextRun::Script script);

signals:
    // A pasted picture that was refused, and why.
    void pictureRefused(const QString &why);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    TextRuns allRuns() const;
    void addPicture(const Picture &picture);
    void mergeFormat(const QTextCharFormat &format);

    QHash<QString, Picture> m_pictures; // by resource name
    int m_nextPicture = 0;
};
