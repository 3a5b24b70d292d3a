// Any text as the formula of a math channel, with variable lines ("name=value") from the
// input bound to it, evaluated with either decimal separator. The formula reads back as it
// was set, every name it mentions can be bound, and a value is always finite.
#include "acquisition/math_parser.h"
#include "fuzz_input.h"

#include <cmath>

namespace {

using namespace vostrand;
using acquisition::TMathParser;

constexpr int kMostVariables = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    TMathParser parser(in.flag() ? u',' : u'.');
    QStringList variables;
    const int count = in.choice(kMostVariables + 1);
    for (int v = 0; v < count; ++v)
        variables << QString::fromUtf8(in.bytes(24));
    const QString formula = QString::fromUtf8(in.rest());

    parser.setExpression(formula);
    FUZZ_CHECK(parser.expression() == formula);
    parser.setVariables(variables);
    const acquisition::MathResult result = parser.evaluate();
    if (result.ok())
        FUZZ_CHECK(std::isfinite(result.value()));
    else
        FUZZ_CHECK(!result.failure().message({}).isEmpty());

    // The names a caller binds for the formula are names the formula can use.
    QStringList bound;
    for (const QString& name : parser.variableNames()) {
        FUZZ_CHECK(!name.isEmpty());
        bound << name + QStringLiteral("=1");
    }
    parser.setVariables(bound);
    const acquisition::MathResult boundResult = parser.evaluate();
    if (!boundResult.ok())
        FUZZ_CHECK(boundResult.failure().error != acquisition::MathError::UndeclaredIdentifier);
    return 0;
}
