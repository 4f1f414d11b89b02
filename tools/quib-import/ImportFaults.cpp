/*
 * Turns a comma-separated list into fault flags; names must match exactly, so a space after a
 * comma makes the name unknown.
 */
#include "ImportFaults.h"

bool ImportFaults::parse(const std::string& list, std::string& error)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = list.substr(start, end - start);
        if (name == "rotation-degrees")
            rotationInDegrees = true;
        else if (name == "skew-swapped")
            skewAxesSwapped = true;
        else if (name == "scale-not-inherited")
            scaleNotInherited = true;
        else if (name == "order-off-by-one")
            orderOffByOne = true;
        else if (name == "rotated-upright")
            rotatedRegionsUpright = true;
        else if (!name.empty()) {
            // Flags set by names earlier in the list stay set on failure.
            error = "unknown fault '" + name + "'";
            return false;
        }
        // After the last name, end is list.size(), so start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return true;
}
