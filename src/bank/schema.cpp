#include "bank/schema.h"

#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <initializer_list>

namespace {

// Step n brings a bank from version n to version n + 1.
const std::array<std::initializer_list<QStringView>, Schema::CurrentVersion> Steps{{
    {
        u"create table t ("
        u"id integer primary key autoincrement,"
        u"题号 text,题干 text,A text,B text,C text,D text,E text,F text,答案 text,"
        u"固定组卷 integer not null default 0 check (固定组卷 in (0,1)),"
        u"知识点 text,"
        u"题型 integer not null default -1,"
        u"解析 text,出处 text)",
        u"create table tmlx (编号 integer primary key,类型 text not null)",
        u"insert into tmlx (编号,类型) values (0,'单选'),(1,'多选'),(2,'判断'),(3,'问答')",
        // Selection, the grid's rows and the per-type counts; the id of a row
        // comes with every index.
        u"create index t_type_fixed on t (题型,固定组卷)",
        // The few flagged questions, found without reading the others.
        u"create index t_fixed on t (题型) where 固定组卷<>0",
        // The groupings by knowledge point, in the very expression they group by.
        u"create index t_point_type on t (coalesce(知识点,''),题型)",
        // The statistics groupings. A type code without a name is still counted,
        // under a name that says so; rows with equal first values come together.
        u"create view 题型数量 as "
        u"select coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,count(t.id) as 数量 "
        u"from t left join tmlx on t.题型=tmlx.编号 group by t.题型 order by t.题型",
        u"create view 知识点数量 as "
        u"select coalesce(t.知识点,'') as 知识点,count(t.id) as 数量 "
        u"from t group by coalesce(t.知识点,'') order by coalesce(t.知识点,'')",
        u"create view 题型知识点数量 as "
        u"select coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,"
        u"coalesce(t.知识点,'') as 知识点,count(t.id) as 数量 "
        u"from t left join tmlx on t.题型=tmlx.编号 "
        u"group by t.题型,coalesce(t.知识点,'') order by t.题型,coalesce(t.知识点,'')",
        u"create view 知识点题型数量 as "
        u"select coalesce(t.知识点,'') as 知识点,"
        u"coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,count(t.id) as 数量 "
        u"from t left join tmlx on t.题型=tmlx.编号 "
        u"group by coalesce(t.知识点,''),t.题型 order by coalesce(t.知识点,''),t.题型",
    },
}};

bool run(QSqlQuery &query, QStringView statement, QString *error)
{
    if (query.exec(statement.toString()))
        return true;
    BankSql::setError(error, BankSql::errorText(query.lastError()));
    return false;
}

} // namespace

bool Schema::upgrade(QSqlDatabase &db, int fromVersion, QString *error)
{
    if (fromVersion < 0 || fromVersion > CurrentVersion) {
        BankSql::setError(error, QStringLiteral("无法升级版本 %1 的题库").arg(fromVersion));
        return false;
    }
    if (fromVersion == CurrentVersion)
        return true;
    if (!db.transaction()) {
        BankSql::setError(error, BankSql::errorText(db.lastError()));
        return false;
    }
    bool ok = true;
    {
        QSqlQuery query(db);
        for (int step = fromVersion; ok && step < CurrentVersion; ++step) {
            for (QStringView statement : Steps[std::size_t(step)]) {
                if (!(ok = run(query, statement, error)))
                    break;
            }
        }
        if (ok) {
            const QString setVersion =
                Sql::WriteSchemaVersionPrefix.toString() + QString::number(CurrentVersion);
            ok = run(query, setVersion, error);
        }
    }
    if (ok && db.commit())
        return true;
    if (ok)
        BankSql::setError(error, BankSql::errorText(db.lastError()));
    db.rollback();
    return false;
}
