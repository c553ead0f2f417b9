/*
 * Linear search in table order; the first matching keyword wins.
 */
#include "script/EffectTypes.h"

const EffectType* EffectTypeTable::find(std::string_view keyword) const
{
    for (const EffectType* type : types) {
        if (type->keyword == keyword) {
            return type;
        }
    }
    return nullptr;
}
