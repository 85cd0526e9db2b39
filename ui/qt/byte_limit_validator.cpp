/*
 * Keeps an edit's text within a byte limit by cutting each change against the last accepted text,
 * measured with programTextLength, instead of rejecting it.
 */
#include "byte_limit_validator.h"

#include "program_text.h"
#include "ui/text_limit.h"

ByteLimitValidator::ByteLimitValidator(int bytes, QObject *parent)
    : QValidator(parent)
    , limit(bytes)
{
}

QValidator::State ByteLimitValidator::validate(QString &input, int &pos) const
{
    size_t caret = 0;
    const std::u16string kept = qv::fitWithinLimit(
        accepted.toStdU16String(), input.toStdU16String(), limit,
        [](const std::u16string &text) {
            return programTextLength(QString::fromStdU16String(text));
        },
        caret);
    // Only a cut text moves the caret, to where fitWithinLimit left it.
    if (kept.size() != size_t(input.size())) {
        input = QString::fromStdU16String(kept);
        pos = int(caret);
    }
    accepted = input;
    return Acceptable;
}
