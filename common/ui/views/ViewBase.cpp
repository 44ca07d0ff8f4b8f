/*
 * Builds the common page base; being opaque, a page must fill its whole area when it paints.
 */
#include "common/ui/views/ViewBase.h"

namespace cmn
{
ViewBase::ViewBase()
{
    setOpaque (true);
}
} // namespace cmn
