#pragma once

#include "import/workbook.h"

// The two readers behind openWorkbook, and the wording of their open failures.

std::unique_ptr<Workbook> openXlsxWorkbook(const QString &path, QString *error);
std::unique_ptr<Workbook> openXlsWorkbook(const QString &path, QString *error,
                                          const std::atomic_bool *stop);

// "Cannot read <file> as a workbook: <why>".
QString notWorkbookMessage(const QString &path, const QString &why);
QString protectedWorkbookMessage(const QString &path);
