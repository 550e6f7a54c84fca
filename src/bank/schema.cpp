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
    // The search panel's index: every trigram of the texts it searches, no
    // positions (the search checks its candidates with LIKE anyway). Kept in
    // step with t by triggers, so every writer keeps it right.
    u"create virtual table if not exists t_search using fts5("
    u"题号,题干,A,B,C,D,E,F,答案,知识点,content='t',content_rowid='id',"
    u"tokenize='trigram',detail='none',columnsize=0)",
    u"create trigger if not exists t_search_insert after insert on t begin "
    u"insert into t_search (rowid,题号,题干,A,B,C,D,E,F,答案,知识点) values "
    u"(new.id,new.题号,new.题干,new.A,new.B,new.C,new.D,new.E,new.F,new.答案,new.知识点); end",
    u"create trigger if not exists t_search_delete after delete on t begin "
    u"insert into t_search (t_search,rowid,题号,题干,A,B,C,D,E,F,答案,知识点) values "
    u"('delete',old.id,old.题号,old.题干,old.A,old.B,old.C,old.D,old.E,old.F,old.答案,old.知识点);"
    u" end",
    u"create trigger if not exists t_search_update "
    u"after update of id,题号,题干,A,B,C,D,E,F,答案,知识点 on t begin "
    u"insert into t_search (t_search,rowid,题号,题干,A,B,C,D,E,F,答案,知识点) values "
    u"('delete',old.id,old.题号,old.题干,old.A,old.B,old.C,old.D,old.E,old.F,old.答案,old.知识点);"
    u"insert into t_search (rowid,题号,题干,A,B,C,D,E,F,答案,知识点) values "
    u"(new.id,new.题号,new.题干,new.A,new.B,new.C,new.D,new.E,new.F,new.答案,new.知识点); end",
    // The number of questions per knowledge point and type, kept by triggers:
    // the statistics read these few rows instead of every question. Other
    // tools may leave a type unset: it counts as the unknown type -1.
    u"create table if not exists t_counts (题型 integer not null,知识点 text not null,"
    u"数量 integer not null,primary key (知识点,题型)) without rowid",
    u"create trigger if not exists t_counts_insert after insert on t begin "
    u"insert into t_counts values (coalesce(new.题型,-1),coalesce(new.知识点,''),1) "
    u"on conflict (知识点,题型) do update set 数量=数量+1; end",
    u"create trigger if not exists t_counts_delete after delete on t begin "
    u"update t_counts set 数量=数量-1 where 知识点=coalesce(old.知识点,'') and "
    u"题型=coalesce(old.题型,-1);"
    u"delete from t_counts where 知识点=coalesce(old.知识点,'') and 题型=coalesce(old.题型,-1) and "
    u"数量=0; end",
    u"create trigger if not exists t_counts_update after update of 题型,知识点 on t begin "
    u"update t_counts set 数量=数量-1 where 知识点=coalesce(old.知识点,'') and "
    u"题型=coalesce(old.题型,-1);"
    u"delete from t_counts where 知识点=coalesce(old.知识点,'') and 题型=coalesce(old.题型,-1) and "
    u"数量=0;"
    u"insert into t_counts values (coalesce(new.题型,-1),coalesce(new.知识点,''),1) "
    u"on conflict (知识点,题型) do update set 数量=数量+1; end",
    // The statistics groupings. A type code without a name is still counted,
    // under a name that says so; rows with equal first values come together.
    u"create view if not exists 题型数量 as "
    u"select coalesce(tmlx.类型,'（未知题型 '||c.题型||'）') as 题型,sum(c.数量) as 数量 "
    u"from t_counts as c left join tmlx on c.题型=tmlx.编号 group by c.题型 order by c.题型",
    u"create view if not exists 知识点数量 as "
    u"select c.知识点 as 知识点,sum(c.数量) as 数量 "
    u"from t_counts as c group by c.知识点 order by c.知识点",
    u"create view if not exists 题型知识点数量 as "
    u"select coalesce(tmlx.类型,'（未知题型 '||c.题型||'）') as 题型,c.知识点 as 知识点,"
    u"c.数量 as 数量 from t_counts as c left join tmlx on c.题型=tmlx.编号 "
    u"order by c.题型,c.知识点",
    u"create view if not exists 知识点题型数量 as "
    u"select c.知识点 as 知识点,coalesce(tmlx.类型,'（未知题型 '||c.题型||'）') as 题型,"
    u"c.数量 as 数量 from t_counts as c left join tmlx on c.题型=tmlx.编号 "
    u"order by c.知识点,c.题型",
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
    // The formatting and pictures of recorded papers as printed, per version
    // and printed question; options under their printed letters. They are
    // copies: deleting a question leaves them. A picture printed in several
    // versions is kept once per paper, in paper_media.
    u"create table if not exists paper_runs ("
    u"paper_id integer not null,version integer not null,section integer not null,"
    u"position integer not null,field text not null,runs text not null,"
    u"primary key (paper_id,version,section,position,field)) without rowid",
    u"create table if not exists paper_media ("
    u"paper_id integer not null,number integer not null,type text not null,"
    u"width integer not null,height integer not null,bytes blob not null,"
    u"primary key (paper_id,number))",
    u"create table if not exists paper_pictures ("
    u"paper_id integer not null,version integer not null,section integer not null,"
    u"position integer not null,field text not null,ordinal integer not null,"
    u"media integer not null,cx integer not null,cy integer not null,"
    u"primary key (paper_id,version,section,position,field,ordinal)) without rowid",
};

// The names Derived makes, and how a made-by-hand bank is found to lack something.
constexpr QStringView CountDerived =
    u"select count(*) from sqlite_master where name in "
    u"('t_type_fixed','t_fixed','t_point_type','t_search','t_search_insert','t_search_delete',"
    u"'t_search_update','t_counts','t_counts_insert','t_counts_delete','t_counts_update',"
    u"'题型数量','知识点数量','题型知识点数量','知识点题型数量','papers','paper_questions',"
    u"'paper_questions_question','quotas','使用次数','t_runs','t_pictures','t_pictures_question',"
    u"'t_rich_delete','paper_runs','paper_media','paper_pictures')";
constexpr int DerivedCount = 27;
// Which of the tables kept by triggers exist: made anew, they are filled from t.
constexpr QStringView HasSearchIndex =
    u"select exists (select 1 from sqlite_master where name='t_search')";
constexpr QStringView HasCounts =
    u"select exists (select 1 from sqlite_master where name='t_counts')";
constexpr QStringView FillCounts =
    u"insert into t_counts select coalesce(题型,-1),coalesce(知识点,''),count(*) from t "
    u"group by coalesce(知识点,''),coalesce(题型,-1)";
constexpr QStringView IdRange = u"select min(id),max(id) from t";
constexpr QStringView FillSearchIndex =
    u"insert into t_search (rowid,题号,题干,A,B,C,D,E,F,答案,知识点) "
    u"select id,题号,题干,A,B,C,D,E,F,答案,知识点 from t where id between ? and ?";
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
    // The groupings now read t_counts; Derived makes them anew.
    {
        u"drop view if exists 题型数量",
        u"drop view if exists 知识点数量",
        u"drop view if exists 题型知识点数量",
        u"drop view if exists 知识点题型数量",
    },
    {}, // formatting and pictures of recorded papers, all in Derived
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

// Fills a new search index from t, a slice of ids at a time so that progress
// can be shown: half a minute for a million questions.
bool fillSearchIndex(QSqlQuery &query, QString *error, const Schema::Progress &progress)
{
    if (!run(query, IdRange, error) || !query.next())
        return false;
    const bool empty = query.value(0).isNull();
    const qint64 first = query.value(0).toLongLong();
    const qint64 last = query.value(1).toLongLong();
    query.finish();
    if (empty)
        return true;
    constexpr int Slices = 100;
    const qint64 slice = (last - first) / Slices + 1;
    if (!query.prepare(FillSearchIndex.toString())) {
        BankSql::setError(error, BankSql::errorText(query.lastError()));
        return false;
    }
    for (int i = 0; i < Slices; ++i) {
        query.bindValue(0, first + i * slice);
        query.bindValue(1, first + (i + 1) * slice - 1);
        if (!query.exec()) {
            BankSql::setError(error, BankSql::errorText(query.lastError()));
            return false;
        }
        if (progress)
            progress(i + 1);
    }
    return true;
}

// Derived, and the tables kept by triggers filled once when they are new:
// this is where an existing bank gets them.
bool runDerived(QSqlQuery &query, QString *error, const Schema::Progress &progress)
{
    if (!run(query, HasSearchIndex, error) || !query.next())
        return false;
    const bool hadIndex = query.value(0).toBool();
    if (!run(query, HasCounts, error) || !query.next())
        return false;
    const bool hadCounts = query.value(0).toBool();
    query.finish();
    return runAll(query, Derived, error) && (hadCounts || run(query, FillCounts, error)) &&
           (hadIndex || fillSearchIndex(query, error, progress));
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

bool Schema::upgrade(QSqlDatabase &db, int fromVersion, QString *error, const Progress &progress)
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
        if (!runDerived(query, error, progress))
            return false;
        const QString setVersion =
            Sql::WriteSchemaVersionPrefix.toString() + QString::number(CurrentVersion);
        return run(query, setVersion, error);
    });
}

bool Schema::completeHandMade(QSqlDatabase &db, QString *error, const Progress &progress)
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
        return runDerived(query, error, progress) && run(query, ClearUnsetFlags, error);
    });
}

bool Schema::remakeDerived(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    return runDerived(query, error, {});
}
