/*
 * Hands QML an array's elements as QVariants, null ones invalid.
 */
#include "JReader.h"

QVariantList JReader::arr(const QVariant &value)
{
    QVariantList out;
    for (const J &element : of(value).arr())
        out.append(element.value().toVariant());
    return out;
}
