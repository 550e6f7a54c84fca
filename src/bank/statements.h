#pragma once

// Every statement the program runs against the bank, and nothing else. Values
// are bound; the only text ever spliced in is a decimal number (the schema
// version). The tables themselves are made in schema.cpp.

#include <QStringView>

#include <array>

namespace Sql {

// A savepoint nests inside a transaction, and is one when there is none.
struct Savepoint
{
    QStringView begin;
    QStringView end;
    QStringView abandon;
};

// The fields of t in the order every question reader expects them
// (see BankSql::readQuestion).
#define QINGHE_QUESTION_FIELDS                                                                     \
    u"t.id,t.题号,t.题干,t.A,t.B,t.C,t.D,t.E,t.F,t.答案,t.固定组卷,t.知识点,t.题型,t.解析,t.出处"

// --- Checking a file on open ---
inline constexpr QStringView CountSchemaObjects = u"select count(*) from sqlite_master";
inline constexpr QStringView BankTables =
    u"select lower(name) from sqlite_master where type='table' and lower(name) in ('t','tmlx')";
inline constexpr QStringView QuestionTableFields = u"select name from pragma_table_info('t')";
inline constexpr QStringView ReadSchemaVersion = u"pragma user_version";
// Followed by the version in decimal.
inline constexpr QStringView WriteSchemaVersionPrefix = u"pragma user_version=";

// --- Transactions ---
// Takes the write lock at once: a transaction that read first could not write
// once another process had written meanwhile.
inline constexpr QStringView BeginWrite = u"begin immediate";
inline constexpr QStringView Commit = u"commit";
inline constexpr QStringView Rollback = u"rollback";
// Switches a writable bank to WAL; yields the journal mode in effect.
inline constexpr QStringView UseWal = u"pragma journal_mode=wal";

// --- Copies of the bank (bankbackup.cpp) ---
inline constexpr QStringView HasQuestions = u"select exists(select 1 from t)";
// A consistent copy of the whole bank into the new file named by the parameter.
inline constexpr QStringView CopyBankInto = u"vacuum into ?1";
inline constexpr QStringView CountQuestions = u"select count(*) from t";

// --- Bank commands ---
// Emptied row by row, the tables the triggers keep would take a minute for a
// million questions: they are dropped, t emptied at once, and they are made
// anew (Schema::remakeDerived), all under one savepoint.
inline constexpr Savepoint Clear{u"savepoint clear", u"release clear", u"rollback to clear"};
inline constexpr std::array<QStringView, 9> ClearBank{
    u"drop trigger if exists t_search_insert",
    u"drop trigger if exists t_search_delete",
    u"drop trigger if exists t_search_update",
    u"drop trigger if exists t_counts_insert",
    u"drop trigger if exists t_counts_delete",
    u"drop trigger if exists t_counts_update",
    u"drop table if exists t_search",
    u"delete from t_counts",
    u"delete from t",
};
inline constexpr QStringView ClearFixedFlags = u"update t set 固定组卷=0 where 固定组卷<>0";
// Left to itself the planner reads the whole type index here, to save sorting
// the handful of flagged rows.
inline constexpr QStringView CountFixedPerType =
    u"select 题型,count(id) as cnt from t indexed by t_fixed where 固定组卷<>0 "
    u"group by 题型 order by 题型";
// From the counts the triggers keep (see schema.cpp), not from every question.
inline constexpr QStringView CountAllPerType =
    u"select 题型,sum(数量) as cnt from t_counts group by 题型 order by 题型";
inline constexpr QStringView AppendQuestion =
    u"insert into t (题号,题干,A,B,C,D,E,F,答案,固定组卷,知识点,题型,解析,出处) "
    u"values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The import's appends skip the per-row triggers of the search index and the
// counts; both are filled for the new rows at once before the commit.
inline constexpr std::array<QStringView, 2> BeginAppending{
    u"drop trigger if exists t_search_insert",
    u"drop trigger if exists t_counts_insert",
};
// New rows get ids above every earlier one (autoincrement).
inline constexpr QStringView LastQuestionId = u"select coalesce(max(id),0) from t";
inline constexpr QStringView IndexAppended =
    u"insert into t_search (rowid,题号,题干,A,B,C,D,E,F,答案,知识点) "
    u"select id,题号,题干,A,B,C,D,E,F,答案,知识点 from t where id>?1";
inline constexpr QStringView CountAppended =
    u"insert into t_counts select coalesce(题型,-1),coalesce(知识点,''),count(*) from t "
    u"where id>?1 group by 1,2 on conflict (知识点,题型) do update set 数量=数量+excluded.数量";
inline constexpr QStringView DeleteQuestion =
    u"delete from t where id=? returning " QINGHE_QUESTION_FIELDS;
// Every field, the id included, for putting a deleted question back.
inline constexpr QStringView RestoreQuestion =
    u"insert into t (id,题号,题干,A,B,C,D,E,F,答案,固定组卷,知识点,题型,解析,出处) "
    u"values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
inline constexpr Savepoint Restore{u"savepoint restore_question", u"release restore_question",
                                   u"rollback to restore_question"};
// A question's fields with its formatting and pictures.
inline constexpr Savepoint QuestionEdit{u"savepoint question_edit", u"release question_edit",
                                        u"rollback to question_edit"};
inline constexpr QStringView QuestionExists = u"select exists (select 1 from t where id=?)";

// --- Reads for a paper ---
// Ordered by id so that a seeded draw repeats on the same bank.
inline constexpr QStringView SelectCandidateIds =
    u"select id from t where 题型=? and 固定组卷=0 order by id";
inline constexpr QStringView SelectFixedOfType =
    u"select " QINGHE_QUESTION_FIELDS u" from t where t.题型=? and t.固定组卷<>0 order by t.id";
// ?1 is a JSON array of ids; the rows come in its order.
inline constexpr QStringView SelectQuestionsByIds =
    u"select " QINGHE_QUESTION_FIELDS u" from json_each(?) as j cross join t on t.id=j.value "
    u"order by j.key";
// A type's candidates (the type bound four times): the lowest and highest id
// and how many, the last from the counts rather than from every row.
inline constexpr QStringView SelectCandidateSpan =
    u"select (select min(id) from t where 题型=? and 固定组卷=0),"
    u"(select max(id) from t where 题型=? and 固定组卷=0),"
    u"(select coalesce(sum(数量),0) from t_counts where 题型=?)-"
    u"(select count(*) from t indexed by t_fixed where 题型=? and 固定组卷<>0)";
// A JSON array of ids, then a type: those of the ids that are its candidates.
inline constexpr QStringView SelectCandidatesAmong =
    u"select t.id from json_each(?) as j cross join t on t.id=j.value "
    u"where t.题型=? and t.固定组卷=0";
// Every question, or those of one type and/or knowledge point (null: any), by id.
inline constexpr QStringView SelectQuestionsFiltered =
    u"select " QINGHE_QUESTION_FIELDS u" from t where (:type is null or t.题型=:type) "
    u"and (:point is null or t.知识点=:point) order by t.id";
// The candidates of one knowledge point, '' standing for none.
inline constexpr QStringView SelectCandidateIdsOfPoint =
    u"select id from t where coalesce(知识点,'')=? and 题型=? and 固定组卷=0 order by id";
// ?1 is how many of the newest papers count as recent.
inline constexpr QStringView SelectRecentUses =
    u"select question_id,max(paper_id) from paper_questions where paper_id in "
    u"(select id from papers order by id desc limit ?) group by question_id";
inline constexpr QStringView SelectQuotas =
    u"select type,point,count from quotas order by type,point";
// A read snapshot over several statements; a savepoint nests inside the import's transaction.
inline constexpr QStringView BeginSnapshot = u"savepoint snapshot";
inline constexpr QStringView EndSnapshot = u"release snapshot";
inline constexpr QStringView AbandonSnapshot = u"rollback to snapshot";

// --- The question view ---
// Read type by type through the type index (cross join fixes that order), far
// quicker than a pass over the table; the ids are sorted by the reader.
inline constexpr QStringView ViewIds = u"select t.id from tmlx cross join t on t.题型=tmlx.编号";
// :p is a LIKE pattern with \ as its escape character. The short fields come
// first: a row found by its knowledge point or number is not read through its
// stem and options.
inline constexpr QStringView ViewIdsMatching =
    u"select t.id from t join tmlx on t.题型=tmlx.编号 where "
    u"t.知识点 like :p escape '\\' or t.题号 like :p escape '\\' or t.答案 like :p escape '\\' or "
    u"t.题干 like :p escape '\\' or "
    u"t.A like :p escape '\\' or t.B like :p escape '\\' or t.C like :p escape '\\' or "
    u"t.D like :p escape '\\' or t.E like :p escape '\\' or t.F like :p escape '\\' or "
    u"tmlx.类型 like :p escape '\\' order by t.id";
// The same rows through the search index: ?2 is an FTS5 query of the text's
// trigrams, which finds every row that may match; the LIKE of ViewIdsMatching
// (?1) then decides. The type names are few and searched as before.
inline constexpr QStringView ViewIdsMatchingIndexed =
    u"select t.id from t join tmlx on t.题型=tmlx.编号 where "
    u"t.id in (select rowid from t_search where t_search match ?2) and ("
    u"t.知识点 like ?1 escape '\\' or t.题号 like ?1 escape '\\' or t.答案 like ?1 escape '\\' or "
    u"t.题干 like ?1 escape '\\' or "
    u"t.A like ?1 escape '\\' or t.B like ?1 escape '\\' or t.C like ?1 escape '\\' or "
    u"t.D like ?1 escape '\\' or t.E like ?1 escape '\\' or t.F like ?1 escape '\\') "
    u"union select t.id from tmlx cross join t on t.题型=tmlx.编号 "
    u"where tmlx.类型 like ?1 escape '\\' order by 1";
// ?1 as in ViewIdsMatchingIndexed: the rows whose texts may contain the text.
inline constexpr QStringView SearchIndexCandidates =
    u"select rowid from t_search where t_search match ?1";
inline constexpr QStringView TypeNames = u"select 编号,类型 from tmlx";
inline constexpr QStringView IdsOfType = u"select id from t where 题型=?1";
inline constexpr QStringView HasSearchIndex =
    u"select count(*) from sqlite_master where name='t_search'";
// ?1 is a JSON array of ids. A left join keeps every row asked for: those of a
// draw, and one whose type was just edited.
inline constexpr QStringView ViewRowsByIds =
    u"select " QINGHE_QUESTION_FIELDS u",tmlx.类型 from t left join tmlx on t.题型=tmlx.编号 "
    u"where t.id in (select value from json_each(?))";
// A null parameter leaves its field as it is, so an edit writes only what changed.
// The :x… parameters, when not null, are the values the row must still hold;
// a null field equals the empty text there.
inline constexpr QStringView UpdateQuestion =
    u"update t set 题号=ifnull(:n,题号),题干=ifnull(:s,题干),A=ifnull(:a,A),B=ifnull(:b,B),"
    u"C=ifnull(:c,C),D=ifnull(:d,D),E=ifnull(:e,E),F=ifnull(:f,F),答案=ifnull(:ans,答案),"
    u"固定组卷=ifnull(:fixed,固定组卷),知识点=ifnull(:point,知识点),题型=ifnull(:type,题型),"
    u"解析=ifnull(:why,解析),出处=ifnull(:src,出处) "
    u"where id=:id "
    u"and ifnull(题号,'')=ifnull(:xn,ifnull(题号,'')) and "
    u"ifnull(题干,'')=ifnull(:xs,ifnull(题干,'')) "
    u"and ifnull(A,'')=ifnull(:xa,ifnull(A,'')) and ifnull(B,'')=ifnull(:xb,ifnull(B,'')) "
    u"and ifnull(C,'')=ifnull(:xc,ifnull(C,'')) and ifnull(D,'')=ifnull(:xd,ifnull(D,'')) "
    u"and ifnull(E,'')=ifnull(:xe,ifnull(E,'')) and ifnull(F,'')=ifnull(:xf,ifnull(F,'')) "
    u"and ifnull(答案,'')=ifnull(:xans,ifnull(答案,'')) "
    u"and 固定组卷 is ifnull(:xfixed,固定组卷) "
    u"and ifnull(知识点,'')=ifnull(:xpoint,ifnull(知识点,'')) and 题型 is ifnull(:xtype,题型) "
    u"and ifnull(解析,'')=ifnull(:xwhy,ifnull(解析,'')) "
    u"and ifnull(出处,'')=ifnull(:xsrc,ifnull(出处,''))";

// --- Statistics: the groupings, by position ---
inline constexpr std::array<QStringView, 5> OpenStatistics{
    u"select * from 题型数量",       u"select * from 知识点数量", u"select * from 题型知识点数量",
    u"select * from 知识点题型数量", u"select * from 使用次数",
};

// --- Paper history and quotas ---
inline constexpr QStringView InsertPaper =
    u"insert into papers (created,title,seed,settings,versions,answer_key,question_count) "
    u"values (?,?,?,?,?,?,?) returning id";
inline constexpr QStringView InsertPaperQuestion =
    u"insert into paper_questions (paper_id,version,section,position,type,score,question_id,"
    u"题干,A,B,C,D,E,F,答案,解析,option_order) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
inline constexpr QStringView SelectPaperSummaries =
    u"select id,created,title,versions,question_count from papers order by id desc";
inline constexpr QStringView SelectPaper =
    u"select id,created,title,seed,settings,versions,answer_key,question_count from papers "
    u"where id=?";
inline constexpr QStringView SelectPaperQuestions =
    u"select version,section,position,type,score,question_id,题干,A,B,C,D,E,F,答案,解析,"
    u"option_order from paper_questions where paper_id=? order by version,section,position";
inline constexpr QStringView DeletePaperQuestions = u"delete from paper_questions where paper_id=?";
inline constexpr QStringView DeletePaper = u"delete from papers where id=?";
inline constexpr QStringView InsertPaperRuns =
    u"insert into paper_runs (paper_id,version,section,position,field,runs) values (?,?,?,?,?,?)";
inline constexpr QStringView InsertPaperMedia =
    u"insert into paper_media (paper_id,number,type,width,height,bytes) values (?,?,?,?,?,?)";
inline constexpr QStringView InsertPaperPicture =
    u"insert into paper_pictures (paper_id,version,section,position,field,ordinal,media,cx,cy) "
    u"values (?,?,?,?,?,?,?,?,?)";
inline constexpr QStringView SelectPaperRuns =
    u"select version,section,position,field,runs from paper_runs where paper_id=?";
inline constexpr QStringView SelectPaperMedia =
    u"select number,type,width,height,bytes from paper_media where paper_id=?";
inline constexpr QStringView SelectPaperPictures =
    u"select version,section,position,field,media,cx,cy from paper_pictures where paper_id=? "
    u"order by version,section,position,field,ordinal";
inline constexpr QStringView DeletePaperRuns = u"delete from paper_runs where paper_id=?";
inline constexpr QStringView DeletePaperPictures = u"delete from paper_pictures where paper_id=?";
inline constexpr QStringView DeletePaperMedia = u"delete from paper_media where paper_id=?";
inline constexpr QStringView UpsertQuota =
    u"insert into quotas (type,point,count) values (?,?,?) "
    u"on conflict (type,point) do update set count=excluded.count";
inline constexpr QStringView DeleteQuota = u"delete from quotas where type=? and point=?";
inline constexpr QStringView ClearQuotas = u"delete from quotas";
inline constexpr QStringView ClearQuotasOfType = u"delete from quotas where type=?";
inline constexpr QStringView CountCandidatesPerPoint =
    u"select 题型,coalesce(知识点,''),count(*) from t where 固定组卷=0 "
    u"group by 题型,coalesce(知识点,'') order by 题型,coalesce(知识点,'')";

// --- Formatting and pictures of questions; ?1 of a read is a JSON array of ids ---
inline constexpr QStringView InsertRuns = u"insert into t_runs (qid,field,runs) values (?,?,?)";
inline constexpr QStringView InsertPicture =
    u"insert into t_pictures (qid,field,position,type,width,height,cx,cy,bytes) "
    u"values (?,?,?,?,?,?,?,?,?)";
inline constexpr QStringView DeleteRunsOf = u"delete from t_runs where qid=?";
inline constexpr QStringView DeletePicturesOf = u"delete from t_pictures where qid=?";
inline constexpr QStringView SelectRuns =
    u"select qid,field,runs from t_runs where qid in (select value from json_each(?))";
inline constexpr QStringView SelectPictures =
    u"select qid,field,type,width,height,cx,cy,bytes from t_pictures "
    u"where qid in (select value from json_each(?)) order by qid,field,position";
// Runs count only while they still spell their field's text.
inline constexpr QStringView SelectRichFields =
    u"select r.qid,r.field from t_runs r join t on t.id=r.qid "
    u"where r.qid in (select value from json_each(?)) and "
    u"(select group_concat(json_extract(j.value,'$.t'),'') from json_each(r.runs) j) is "
    u"case r.field when '题号' then t.题号 when '题干' then t.题干 when 'A' then t.A "
    u"when 'B' then t.B when 'C' then t.C when 'D' then t.D when 'E' then t.E "
    u"when 'F' then t.F when '答案' then t.答案 when '解析' then t.解析 "
    u"when '出处' then t.出处 end union "
    u"select qid,field from t_pictures where qid in (select value from json_each(?))";
inline constexpr Savepoint RichEdit{u"savepoint rich_edit", u"release rich_edit",
                                    u"rollback to rich_edit"};

#undef QINGHE_QUESTION_FIELDS

} // namespace Sql
