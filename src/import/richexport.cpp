#include "import/richexport.h"

#include "bank/picturedata.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// Offsets in pixels that stay inside a cell of the default size (64 by 20).
constexpr int CascadeStep = 4;
constexpr int MaxCascade = 4;

quint32 bigEndian(const QByteArray &b, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size && at + i < b.size(); ++i)
        value = value << 8 | quint8(b[at + i]);
    return value;
}

// The resolution the writer finds in a picture (PNG pHYs, JPEG JFIF), by which
// it sizes it; 96 dpi when it states none.
double pictureDpi(const Picture &p)
{
    const QByteArray &b = p.bytes;
    if (p.type == u"png") {
        const qsizetype at = b.indexOf("pHYs");
        if (at > 0 && at < 64 && bigEndian(b, at + 12, 1) == 1) // per metre
            return std::max(1.0, std::round(bigEndian(b, at + 4, 4) * 0.0254));
    } else if (p.type == u"jpeg" && b.mid(6, 5) == QByteArray("JFIF", 5)) {
        const quint32 unit = bigEndian(b, 13, 1);
        const double density = bigEndian(b, 14, 2);
        if (density > 0 && unit == 1)
            return density;
        if (density > 0 && unit == 2)
            return density * 2.54;
    }
    return 96;
}

} // namespace

lxw_format *RichExport::formatOf(const TextRun &run)
{
    if (run.isPlain())
        return nullptr;
    const QString key = QStringLiteral("%1%2%3%4%5%6")
                            .arg(run.bold)
                            .arg(run.italic)
                            .arg(run.underline)
                            .arg(run.strike)
                            .arg(int(run.script))
                            .arg(run.color);
    lxw_format *&format = m_formats[key];
    if (!format) {
        format = workbook_add_format(m_workbook);
        if (run.bold)
            format_set_bold(format);
        if (run.italic)
            format_set_italic(format);
        if (run.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (run.strike)
            format_set_font_strikeout(format);
        if (run.script != TextRun::Script::Normal)
            format_set_font_script(format, run.script == TextRun::Script::Super
                                               ? LXW_FONT_SUPERSCRIPT
                                               : LXW_FONT_SUBSCRIPT);
        if (!run.color.isEmpty())
            format_set_font_color(format, run.color.toUInt(nullptr, 16));
    }
    return format;
}

lxw_error RichExport::writeRuns(lxw_row_t row, lxw_col_t column, const TextRuns &runs,
                                QByteArray (*text)(const QString &))
{
    const TextRuns joined = joinedRuns(runs);
    // A rich string needs two pieces; one format for the whole text is the cell's.
    if (joined.size() == 1)
        return worksheet_write_string(m_sheet, row, column, text(joined[0].text).constData(),
                                      formatOf(joined[0]));
    QList<QByteArray> texts;
    QList<lxw_rich_string_tuple> tuples;
    for (const TextRun &run : joined) {
        texts.append(text(run.text));
        tuples.append({formatOf(run), nullptr});
    }
    QList<lxw_rich_string_tuple *> fragments;
    for (qsizetype i = 0; i < tuples.size(); ++i) {
        tuples[i].string = texts[i].data();
        fragments.append(&tuples[i]);
    }
    fragments.append(nullptr);
    return worksheet_write_rich_string(m_sheet, row, column, fragments.data(), nullptr);
}

lxw_error RichExport::writePictures(lxw_row_t row,
                                    const QList<std::pair<lxw_col_t, Picture>> &pictures)
{
    // The writer places pictures by the default row height (it streams the
    // rows), so a cell's pictures cannot stack below each other: each later
    // one is set a little lower and to the right, within the cell, so that it
    // stays the same question's and the reader keeps their order.
    QMap<lxw_col_t, int> placed;
    for (const auto &[column, picture] : pictures) {
        lxw_image_options options{};
        const int step = std::min(placed[column]++, MaxCascade) * CascadeStep;
        options.x_offset = step;
        options.y_offset = step;
        const double dpi = pictureDpi(picture);
        options.x_scale =
            double(picture.cx) / (picture.width * PictureData::EmuPerPixel * 96 / dpi);
        options.y_scale =
            double(picture.cy) / (picture.height * PictureData::EmuPerPixel * 96 / dpi);
        const lxw_error inserted = worksheet_insert_image_buffer_opt(
            m_sheet, row, column,
            reinterpret_cast<const unsigned char *>(picture.bytes.constData()),
            size_t(picture.bytes.size()), &options);
        if (inserted != LXW_NO_ERROR)
            return inserted;
    }
    return LXW_NO_ERROR;
}
