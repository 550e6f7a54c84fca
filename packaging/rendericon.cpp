// Renders the program's SVG icon as a square PNG of the given size, for the
// desktops and menus that look for bitmaps.
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 4)
        return 2;
    const int size = args.at(3).toInt();
    const QPixmap picture = QIcon(args.at(1)).pixmap(QSize(size, size));
    return !picture.isNull() && picture.size() == QSize(size, size) && picture.save(args.at(2)) ? 0
                                                                                                : 1;
}
