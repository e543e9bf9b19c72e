/*
 * Holds the one links object that setters and readers share.
 */
#include "game/world/points/mission_links.h"

namespace zelvo {

mission_links_t& mission_links()
{
    static mission_links_t links;
    return links;
}

}  // namespace zelvo
