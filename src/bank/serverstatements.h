#pragma once

// The statements of statements.h in a PostgreSQL server's terms, where they
// differ; the bank picks one text or the other (QuestionBank::sql). Numbered
// parameters are $1, $2, … here, and a list of ids is still a JSON array.

#include <QStringView>

#include <array>

// The texts the search panel looks in, as one expression: the server's
// trigram index is made on it, and the searches repeat it word for word.
#define QINGHE_SERVER_SEARCH_TEXT                                                                     \
    u"coalesce(题号,'')||' '||coalesce(题干,'')||' '||coalesce(A,'')||' '||coalesce(B,'')||' '||" \
    u"coalesce(C,'')||' '||coalesce(D,'')||' '||coalesce(E,'')||' '||coalesce(F,'')||' '||"           \
    u"coalesce(答案,'')||' '||coalesce(知识点,'')"

namespace ServerSql {

#define QINGHE_QUESTION_FIELDS                                                                     \
    u"t.id,t.题号,t.题干,t.A,t.B,t.C,t.D,t.E,t.F,t.答案,t.固定组卷,t.知识点,t.题型,t.解析,t.出处"
#define QINGHE_IDS_IN(parameter)                                                                   \
    u"(select cast(value as bigint) from "                                                         \
    u"jsonb_array_elements_text(cast(" parameter u" as jsonb)))"

// --- Checking a database on open ---
inline constexpr QStringView CountSchemaObjects = u"select 1";
inline constexpr QStringView BankTables =
    u"select lower(table_name) from information_schema.tables "
    u"where table_schema=current_schema() and lower(table_name) in ('t','tmlx')";
inline constexpr QStringView QuestionTableFields =
    u"select column_name from information_schema.columns "
    u"where table_schema=current_schema() and table_name='t'";

// --- Transactions ---
// One writer at a time, as in a bank file: the counts the triggers keep would
// otherwise let two imports deadlock. The lock is this database's and goes
// with the transaction.
inline constexpr QStringView BeginWrite = u"begin;select pg_advisory_xact_lock(7152)";
inline constexpr QStringView Commit = u"commit";
inline constexpr QStringView Rollback = u"rollback";
// Reads that must agree see one snapshot; writers go on meanwhile.
inline constexpr QStringView BeginSnapshot = u"begin isolation level repeatable read";
// Set on every new connection: a lock waited for as long as a file bank
// waits; plans made for the values at hand, so that a search uses the
// trigram index; the notices of "if not exists" kept quiet.
inline constexpr std::array<QStringView, 3> Setup{
    u"set lock_timeout='60s'",
    u"set plan_cache_mode=force_custom_plan",
    u"set client_min_messages=warning",
};

// --- Bank commands ---
// The counts and formatting go with the questions; the ids go on from where they were.
inline constexpr std::array<QStringView, 1> ClearBank{
    u"truncate t,t_counts,t_runs,t_pictures",
};
inline constexpr QStringView CountFixedPerType =
    u"select 题型,count(id) as cnt from t where 固定组卷<>0 group by 题型 order by 题型";
inline constexpr QStringView AppendQuestion =
    u"insert into t (题号,题干,A,B,C,D,E,F,答案,固定组卷,知识点,题型,解析,出处) "
    u"values (?,?,?,?,?,?,?,?,?,?,?,?,?,?) returning id";

// The import's appends (serverappend.cpp): t's id sequence (null for a table
// without one) with its last value (null before its first) and start.
inline constexpr QStringView QuestionIdSequence =
    u"select s,pg_sequence_last_value(cast(s as regclass)),"
    u"(select seqstart from pg_sequence where seqrelid=cast(s as regclass)) "
    u"from (select pg_get_serial_sequence('t','id') as s) as q";
// $1 the sequence, $2 how many ids.
inline constexpr QStringView TakeIds =
    u"select nextval(cast($1 as regclass)) from generate_series(1,$2)";
// $1 the sequence, $2 its value, $3 whether that value was taken.
inline constexpr QStringView SetSequence = u"select setval(cast($1 as regclass),$2,$3)";
// While on, the counts' trigger leaves inserted rows to AppendQuestions.
inline constexpr QStringView SetAppending = u"select set_config('qinghe.appending',$1,true)";
// $1 is a JSON array of rows, each with every field of t under a short name;
// their counts are added per batch.
inline constexpr QStringView AppendQuestions =
    u"with added as (insert into t (id,题号,题干,A,B,C,D,E,F,答案,固定组卷,知识点,题型,解析,出处) "
    u"select id,n,s,a,b,c,d,e,f,ans,fixed,point,qtype,why,src "
    u"from jsonb_to_recordset(cast($1 as jsonb)) as r(id bigint,n text,s text,a text,b text,"
    u"c text,d text,e text,f text,ans text,fixed integer,point text,qtype integer,why text,"
    u"src text) returning 题型,知识点) "
    u"insert into t_counts select coalesce(题型,-1),coalesce(知识点,''),count(*) from added "
    u"group by 1,2 on conflict (知识点,题型) do update set 数量=t_counts.数量+excluded.数量";

// --- Reads for a paper ---
inline constexpr QStringView SelectQuestionsByIds =
    u"select " QINGHE_QUESTION_FIELDS u" from jsonb_array_elements_text(cast(? as jsonb)) "
    u"with ordinality as j(value,key) join t on t.id=cast(j.value as bigint) order by j.key";
inline constexpr QStringView SelectQuestionsFiltered =
    u"select " QINGHE_QUESTION_FIELDS u" from t where (cast(:type as integer) is null or "
    u"t.题型=cast(:type as integer)) and (cast(:point as text) is null or "
    u"t.知识点=cast(:point as text)) order by t.id";

// $1 is the type, as in statements.h's SelectCandidateSpan.
inline constexpr QStringView SelectCandidateSpan =
    u"select (select min(id) from t where 题型=$1 and 固定组卷=0),"
    u"(select max(id) from t where 题型=$1 and 固定组卷=0),"
    u"(select coalesce(sum(数量),0) from t_counts where 题型=$1)-"
    u"(select count(*) from t where 题型=$1 and 固定组卷<>0)";
inline constexpr QStringView SelectCandidatesAmong =
    u"select t.id from jsonb_array_elements_text(cast($1 as jsonb)) as j(value) "
    u"join t on t.id=cast(j.value as bigint) where t.题型=$2 and t.固定组卷=0";

// --- The question view ---
inline constexpr QStringView ViewIds =
    u"select t.id from t join tmlx on t.题型=tmlx.编号 order by t.id";
// $1 is an ILIKE pattern (\ escapes): the index finds the rows whose texts
// together contain it, each field then decides.
inline constexpr QStringView ViewIdsMatching =
    u"select t.id from t join tmlx on t.题型=tmlx.编号 where "
    u"(" QINGHE_SERVER_SEARCH_TEXT u") ilike $1 and ("
    u"t.题号 ilike $1 or t.题干 ilike $1 or t.A ilike $1 or t.B ilike $1 or t.C ilike $1 or "
    u"t.D ilike $1 or t.E ilike $1 or t.F ilike $1 or t.答案 ilike $1 or t.知识点 ilike $1) "
    u"union select t.id from tmlx join t on t.题型=tmlx.编号 where tmlx.类型 ilike $1 "
    u"order by 1";
// $1 is a regular expression whose classes spell each letter in every case
// (idsThatMayContain); the trigram index serves it as it serves ILIKE.
inline constexpr QStringView SearchIndexCandidates =
    u"select id from t where (" QINGHE_SERVER_SEARCH_TEXT u") ~ $1";
inline constexpr QStringView IdsOfType = u"select id from t where 题型=$1";
inline constexpr QStringView ViewRowsByIds =
    u"select " QINGHE_QUESTION_FIELDS u",tmlx.类型 from t left join tmlx on t.题型=tmlx.编号 "
    u"where t.id in " QINGHE_IDS_IN(u"?");
inline constexpr QStringView UpdateQuestion =
    u"update t set 题号=coalesce(cast(:n as text),题号),题干=coalesce(cast(:s as text),题干),"
    u"A=coalesce(cast(:a as text),A),B=coalesce(cast(:b as text),B),"
    u"C=coalesce(cast(:c as text),C),D=coalesce(cast(:d as text),D),"
    u"E=coalesce(cast(:e as text),E),F=coalesce(cast(:f as text),F),"
    u"答案=coalesce(cast(:ans as text),答案),固定组卷=coalesce(cast(:fixed as integer),固定组卷),"
    u"知识点=coalesce(cast(:point as text),知识点),题型=coalesce(cast(:type as integer),题型),"
    u"解析=coalesce(cast(:why as text),解析),出处=coalesce(cast(:src as text),出处) "
    u"where id=:id "
    u"and coalesce(题号,'')=coalesce(cast(:xn as text),题号,'') "
    u"and coalesce(题干,'')=coalesce(cast(:xs as text),题干,'') "
    u"and coalesce(A,'')=coalesce(cast(:xa as text),A,'') "
    u"and coalesce(B,'')=coalesce(cast(:xb as text),B,'') "
    u"and coalesce(C,'')=coalesce(cast(:xc as text),C,'') "
    u"and coalesce(D,'')=coalesce(cast(:xd as text),D,'') "
    u"and coalesce(E,'')=coalesce(cast(:xe as text),E,'') "
    u"and coalesce(F,'')=coalesce(cast(:xf as text),F,'') "
    u"and coalesce(答案,'')=coalesce(cast(:xans as text),答案,'') "
    u"and 固定组卷 is not distinct from coalesce(cast(:xfixed as integer),固定组卷) "
    u"and coalesce(知识点,'')=coalesce(cast(:xpoint as text),知识点,'') "
    u"and 题型 is not distinct from coalesce(cast(:xtype as integer),题型) "
    u"and coalesce(解析,'')=coalesce(cast(:xwhy as text),解析,'') "
    u"and coalesce(出处,'')=coalesce(cast(:xsrc as text),出处,'')";

// --- Formatting and pictures ---
inline constexpr QStringView SelectRuns =
    u"select qid,field,runs from t_runs where qid in " QINGHE_IDS_IN(u"?");
inline constexpr QStringView SelectPictures =
    u"select qid,field,type,width,height,cx,cy,bytes from t_pictures "
    u"where qid in " QINGHE_IDS_IN(u"?") u" order by qid,field,position";
inline constexpr QStringView SelectRichFields =
    u"select r.qid,r.field from t_runs r join t on t.id=r.qid "
    u"where r.qid in " QINGHE_IDS_IN(
        u"?") u" and "
              u"(select string_agg(j.run->>'t','' order by j.n) from "
              u"json_array_elements(cast(r.runs as json)) with ordinality as j(run,n)) is not "
              u"distinct from "
              u"case r.field when '题号' then t.题号 when '题干' then t.题干 when 'A' then t.A "
              u"when 'B' then t.B when 'C' then t.C when 'D' then t.D when 'E' then t.E "
              u"when 'F' then t.F when '答案' then t.答案 when '解析' then t.解析 "
              u"when '出处' then t.出处 end union "
              u"select qid,field from t_pictures where qid in " QINGHE_IDS_IN(u"?");

#undef QINGHE_IDS_IN
#undef QINGHE_QUESTION_FIELDS

} // namespace ServerSql
