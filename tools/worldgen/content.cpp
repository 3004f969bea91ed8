#include "content.h"

namespace kmap::worldgen {

using worlddata::ItemTrack;

const std::vector<GroupDef>& gamerskyGroups() {
    static const std::vector<GroupDef> list = {
        {"重要地点", "", "", "#FF6B3D"},       {"收藏品", "", "", "#38E8FF"},
        {"主线与支线任务", "", "", "#F5C542"}, {"活动与挑战", "", "", "#B57BFF"},
        {"商店与服务", "", "", "#7BD88F"},     {"探索", "", "", "#4FA3FF"},
    };
    return list;
}

const std::vector<GroupDef>& mapgenieGroups() {
    static const std::vector<GroupDef> list = {
        {"Collectibles", "Objets à collectionner", "收藏品", "#38E8FF"},
        {"Points of Interest", "Points d'intérêt", "兴趣点", "#7BD88F"},
        {"Treasure Hunts", "Chasses au trésor", "寻宝", "#FFB13D"},
        {"Stunts", "Cascades", "特技", "#B57BFF"},
        {"Exploration", "Exploration", "探索", "#4FA3FF"},
        {"AHOL", "AHOL", "AHOL", "#FF5FA2"},
        {"WAINK Radio", "Radio WAINK", "WAINK电台", "#E0E040"},
        {"Missions", "Missions", "任务", "#F5C542"},
        {"Activities", "Activités", "活动", "#FF6B3D"},
    };
    return list;
}

const std::vector<PlaceType>& placeTypes() {
    static const std::vector<PlaceType> list = [] {
        std::vector<PlaceType> all = collectibleTypes();
        const std::vector<PlaceType> more = serviceTypes();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return list;
}

}  // namespace kmap::worldgen
