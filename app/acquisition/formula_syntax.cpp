/*
 * Checks a formula for syntax errors only, by evaluating it with every variable it names bound to
 * 1 and keeping just the errors of its form, not those of its values. A missing bracket is placed
 * by counting the brackets in the text. errorWithAnySeparator() accepts a formula that parses with
 * either decimal separator.
 */
#include "acquisition/formula_syntax.h"

#include "acquisition/math_parser.h"

#include <vector>

#include <QStringList>

namespace vostrand::acquisition {

namespace {

// These are errors in the formula's text; undeclared names, division by zero, bad arguments and
// overflow depend on the values and are not reported.
bool isSyntaxError(MathError error)
{
    switch (error) {
    case MathError::UnknownSymbol:
    case MathError::UntrueSequence:
    case MathError::UnknownFunction:
    case MathError::UnbalancedBracket:
    case MathError::InvalidNumber:
        return true;
    case MathError::UndeclaredIdentifier:
    case MathError::DivisionByZero:
    case MathError::InvalidArgument:
    case MathError::Overflow:
        break;
    }
    return false;
}

} // namespace

std::optional<QString> FormulaSyntax::error(const QString& formula, QChar decimalSeparator,
                                            const core::TextTable& texts)
{
    if (formula.trimmed().isEmpty())
        return texts.text(u"MathEmpty");
    TMathParser parser(decimalSeparator);
    parser.setExpression(formula);
    QStringList bound;
    // Binding each name to 1 removes undeclared-identifier errors, so only the formula's form is
    // judged.
    for (const QString& name : parser.variableNames())
        bound << name + QStringLiteral("=1");
    parser.setVariables(bound);
    const MathResult result = parser.evaluate();
    if (result.ok() || !isSyntaxError(result.failure().error))
        return std::nullopt;
    if (result.failure().error == MathError::UnbalancedBracket) {
        // The evaluator cannot tell where a bracket was left open; the text can.
        if (const auto position = unbalancedBracket(formula))
            return MathFailure{MathError::UnbalancedBracket, {}, *position}.message(texts);
    }
    return result.failure().message(texts);
}

std::optional<QString> FormulaSyntax::errorWithAnySeparator(const QString& formula,
                                                            QChar preferredSeparator,
                                                            const core::TextTable& texts)
{
    std::optional<QString> preferred = error(formula, preferredSeparator, texts);
    if (!preferred)
        return std::nullopt;
    // Any preferred separator other than ',' is paired with ','.
    const QChar other =
        preferredSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    if (!error(formula, other, texts))
        return std::nullopt;
    return preferred;
}

// Positions are 1-based: a closing bracket without its opening one gives its own position,
// otherwise the first bracket left open is given; for example, "(a+(b" gives 1 and "a)" gives 2.
std::optional<qsizetype> FormulaSyntax::unbalancedBracket(const QString& formula)
{
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        if (formula[i] == QLatin1Char('(')) {
            open.push_back(i + 1);
        } else if (formula[i] == QLatin1Char(')')) {
            if (open.empty())
                return i + 1;
            open.pop_back();
        }
    }
    if (open.empty())
        return std::nullopt;
    return open.front();
}

} // namespace vostrand::acquisition
