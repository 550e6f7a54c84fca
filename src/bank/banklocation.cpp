#include "bank/banklocation.h"

#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

bool BankLocation::isServer(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool BankLocation::addServerConnection(const QString &name, const QString &location, QString *error)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QUrl url(location, QUrl::StrictMode);
    const QString database = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || database.contains(u'/'))
        return refuse(
            QStringLiteral("题库地址 %1 无效，应为 postgresql://用户名@服务器[:端口]/数据库名")
                .arg(url.toDisplayString(QUrl::RemovePassword)));
    // Other options (sslmode, …) go to libpq as they are; a password there would be stored in
    // clear.
    QUrlQuery query(url);
    const bool passwordOption = query.hasQueryItem(QStringLiteral("password"));
    if (!url.password().isEmpty() || passwordOption)
        return refuse(QStringLiteral("题库地址中不能写密码：请把密码放在环境变量 PGPASSWORD "
                                     "或 ~/.pgpass 文件中。"));
    QStringList options;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        options.append(key + u'=' + value);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    db.setUserName(url.userName());
    db.setDatabaseName(database);
    db.setConnectOptions(options.join(u';'));
    return true;
}
