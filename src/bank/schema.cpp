#include "bank/schema.h"

#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <initializer_list>

namespace {

// What the program adds beyond the base tables: indexes, the statistics
// groupings, and tables of later versions. "if not exists" lets a bank made by
// hand, or one of an older version, be completed with them.
const std::initializer_list<QStringView> Derived{
    // Selection, the grid's rows and the per-type counts; the id of a row
    // comes with every index.
    u"create index if not exists t_type_fixed on t (题型,固定组卷)",
    // The few flagged questions, found without reading the others.
    u"create index if not exists t_fixed on t (题型) where 固定组卷<>0",
    // The groupings by knowledge point, in the very expression they group by.
    u"create index if not exists t_point_type on t (coalesce(知识点,''),题型)",
    // The statistics groupings. A type code without a name is still counted,
    // under a name that says so; rows with equal first values come together.
    u"create view if not exists 题型数量 as "
    u"select coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,count(t.id) as 数量 "
    u"from t left join tmlx on t.题型=tmlx.编号 group by t.题型 order by t.题型",
    u"create view if not exists 知识点数量 as "
    u"select coalesce(t.知识点,'') as 知识点,count(t.id) as 数量 "
    u"from t group by coalesce(t.知识点,'') order by coalesce(t.知识点,'')",
    u"create view if not exists 题型知识点数量 as "
    u"select coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,"
    u"coalesce(t.知识点,'') as 知识点,count(t.id) as 数量 "
    u"from t left join tmlx on t.题型=tmlx.编号 "
    u"group by t.题型,coalesce(t.知识点,'') order by t.题型,coalesce(t.知识点,'')",
    u"create view if not exists 知识点题型数量 as "
    u"select coalesce(t.知识点,'') as 知识点,"
    u"coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,count(t.id) as 数量 "
    u"from t left join tmlx on t.题型=tmlx.编号 "
    u"group by coalesce(t.知识点,''),t.题型 order by coalesce(t.知识点,''),t.题型",
    // Paper history: every composed paper with what reprinting it needs, so
    // that it prints the same after its questions were edited or deleted.
    u"create table if not exists papers ("
    u"id integer primary key autoincrement,"
    u"created text not null,title text not null,seed integer not null,"
    u"settings blob not null,versions integer not null,answer_key integer not null,"
    u"question_count integer not null)",
    // One row per printed question: its section as printed and its texts.
    // option_order lists the bank's option letters in printed order ("CABD").
    u"create table if not exists paper_questions ("
    u"paper_id integer not null,version integer not null,section integer not null,"
    u"position integer not null,type integer not null,score integer not null,"
    u"question_id integer not null,题干 text,A text,B text,C text,D text,E text,F text,"
    u"答案 text,解析 text,option_order text not null,"
    u"primary key (paper_id,version,section,position)) without rowid",
    // Usage counts and recent use look questions up by id.
    u"create index if not exists paper_questions_question on paper_questions "
    u"(question_id,paper_id)",
    // Knowledge-point quotas: of a type's random count, so many from a point.
    u"create table if not exists quotas ("
    u"type integer not null,point text not null,count integer not null check (count>0),"
    u"primary key (type,point))",
    u"create view if not exists 使用次数 as "
    u"select t.id as 编号,coalesce(tmlx.类型,'（未知题型 '||t.题型||'）') as 题型,"
    u"coalesce(t.知识点,'') as 知识点,t.题干 as 题干,u.uses as 使用次数 "
    u"from (select question_id,count(distinct paper_id) as uses from paper_questions "
    u"group by question_id) as u "
    u"join t on t.id=u.question_id left join tmlx on t.题型=tmlx.编号 "
    u"order by u.uses desc,t.id",
    // A field's formatted runs (JSON, see richtext.h), only for formatted fields.
    u"create table if not exists t_runs ("
    u"qid integer not null,field text not null,runs text not null,"
    u"primary key (qid,field)) without rowid",
    // A field's pictures in order of position; cx, cy the shown size in EMU.
    u"create table if not exists t_pictures ("
    u"id integer primary key,qid integer not null,field text not null,"
    u"position integer not null,type text not null,width integer not null,"
    u"height integer not null,cx integer not null,cy integer not null,bytes blob not null)",
    u"create index if not exists t_pictures_question on t_pictures (qid,field,position)",
    // Whatever deletes questions, their runs and pictures go with them in the
    // same transaction.
    u"create trigger if not exists t_rich_delete after delete on t begin "
    u"delete from t_runs where qid=old.id;delete from t_pictures where qid=old.id;end",
};

// The names Derived makes, and how a made-by-hand bank is found to lack something.
constexpr QStringView CountDerived =
    u"select count(*) from sqlite_master where name in "
    u"('t_type_fixed','t_fixed','t_point_type','题型数量','知识点数量','题型知识点数量',"
    u"'知识点题型数量','papers','paper_questions','paper_questions_question','quotas',"
    u"'使用次数','t_runs','t_pictures','t_pictures_question','t_rich_delete')";
constexpr int DerivedCount = 16;
// Other tools leave the flag unset; the reads take only 0 and 1.
constexpr QStringView HasUnsetFlags = u"select exists (select 1 from t where 固定组卷 is null)";
constexpr QStringView ClearUnsetFlags = u"update t set 固定组卷=0 where 固定组卷 is null";

// Step n brings a bank from version n to version n + 1; every upgrade ends
// with Derived. Steps after the first only change what Derived cannot add.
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
    },
    {}, // paper history and quotas, all in Derived
    {}, // formatted runs and pictures, all in Derived
}};

bool run(QSqlQuery &query, QStringView statement, QString *error)
{
    if (query.exec(statement.toString()))
        return true;
    BankSql::setError(error, BankSql::errorText(query.lastError()));
    return false;
}

bool runAll(QSqlQuery &query, std::initializer_list<QStringView> statements, QString *error)
{
    for (QStringView statement : statements) {
        if (!run(query, statement, error))
            return false;
    }
    return true;
}

// Runs change in one transaction that holds the write lock from its start:
// all of it is stored or none.
template <typename Change> bool inTransaction(QSqlDatabase &db, QString *error, Change change)
{
    QSqlQuery query(db);
    if (!run(query, Sql::BeginWrite, error))
        return false;
    if (change(query) && run(query, Sql::Commit, error))
        return true;
    query.exec(Sql::Rollback.toString());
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
    return inTransaction(db, error, [&](QSqlQuery &query) {
        for (int step = fromVersion; step < CurrentVersion; ++step) {
            if (!runAll(query, Steps[std::size_t(step)], error))
                return false;
        }
        if (!runAll(query, Derived, error))
            return false;
        const QString setVersion =
            Sql::WriteSchemaVersionPrefix.toString() + QString::number(CurrentVersion);
        return run(query, setVersion, error);
    });
}

bool Schema::completeHandMade(QSqlDatabase &db, QString *error)
{
    bool lacking = false;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!run(query, CountDerived, error) || !query.next())
            return false;
        lacking = query.value(0).toInt() < DerivedCount;
        if (!lacking) {
            if (!run(query, HasUnsetFlags, error) || !query.next())
                return false;
            lacking = query.value(0).toBool();
        }
    }
    // A complete bank is not written to, so it opens even when read-only.
    if (!lacking)
        return true;
    return inTransaction(db, error, [&](QSqlQuery &query) {
        return runAll(query, Derived, error) && run(query, ClearUnsetFlags, error);
    });
}
