#pragma once

#include "bank/bankfixture.h"

// The small bank most statistics tests count: six questions by type code and
// knowledge point, one of them without a knowledge point.
inline void addSmallBank(BankFixture &fixture)
{
    const QList<QPair<int, QString>> questions{
        {0, QStringLiteral("力学")}, {0, QStringLiteral("力学")}, {0, QStringLiteral("光学")},
        {1, QStringLiteral("力学")}, {2, QStringLiteral("光学")}, {3, QString()}};
    for (const auto &[type, point] : questions)
        fixture.add(type, QStringLiteral("题干"), false, point);
}
