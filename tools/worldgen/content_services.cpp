#include "content.h"

namespace kmap::worldgen {

using worlddata::ItemTrack;

// Shops, services and missions: markers only, the game keeps no item for them.
std::vector<PlaceType> serviceTypes() {
    const auto C = ItemTrack::Collect;
    const auto GS = Source::Gamersky;
    // id, count, zone, gs group, gs name, mg group, mg name, fr name, kind, track, key source,
    // code, colour, nouns en/zh/fr, action en/zh/fr, spacing
    // clang-format off
    return {
        {"ammunition_stores", 18, Zone::City, 4, "武器店", 1, "Ammunition Store", "Armurerie", 0, C,
         GS, "AM", "#D62828", "Ammunition Store", "武器店", "Armurerie",
         "Weapons, armour and ammunition are sold here.", "这里出售武器、护甲和弹药。",
         "On y vend armes, gilets et munitions.", 200},
        {"banks", 14, Zone::City, 4, "银行", 1, "Bank", "Banque", 0, C, GS, "BK", "#2A9D8F", "Bank",
         "银行", "Banque", "Deposit cash here so it is safe when you die.", "在这里存钱，死亡时不会丢失。",
         "Déposez votre argent ici pour le garder en cas de mort.", 250},
        {"gas_stations", 40, Zone::Anywhere, 4, "加油站", 1, "Gas Station", "Station-service", 0, C,
         GS, "GS", "#F4A261", "Gas Station", "加油站", "Station-service",
         "Fuel and a small shop; the shop can be robbed.", "可加油并有小卖部，小卖部可以抢劫。",
         "Carburant et petite boutique ; la boutique peut être braquée.", 200},
        {"clothing_stores", 25, Zone::City, 4, "服装店", 1, "Clothing Store", "Magasin de vêtements",
         0, C, GS, "CS", "#E9C46A", "Clothing Store", "服装店", "Magasin de vêtements",
         "New outfits for every character.", "为每个角色提供新服装。",
         "De nouvelles tenues pour chaque personnage.", 150},
        {"auto_shops", 15, Zone::City, 4, "改装店", 1, "Auto Shop", "Garage de tuning", 0, C, GS, "AU",
         "#8D99AE", "Auto Shop", "改装店", "Garage de tuning",
         "Repairs, paint jobs and performance parts.", "修理、喷漆和性能改装。",
         "Réparations, peintures et pièces de performance.", 200},
        {"barber_shops", 12, Zone::City, 4, "理发店", 1, "Barber Shop", "Salon de coiffure", 0, C, GS,
         "BS", "#A8DADC", "Barber Shop", "理发店", "Salon de coiffure",
         "Haircuts, beards and make-up.", "理发、修胡子和化妆。", "Coupes, barbes et maquillage.", 200},
        {"tattoo_parlors", 10, Zone::City, 4, "纹身店", 1, "Tattoo Parlor", "Salon de tatouage", 0, C,
         GS, "TP", "#457B9D", "Tattoo Parlor", "纹身店", "Salon de tatouage",
         "Tattoos for every character.", "为每个角色纹身。", "Des tatouages pour chaque personnage.", 250},
        {"restaurants", 120, Zone::City, 4, "餐厅", 1, "Restaurant", "Restaurant", 0, C, GS, "RS",
         "#90BE6D", "Restaurant", "餐厅", "Restaurant", "Eat here to restore health.",
         "在这里用餐可以恢复生命值。", "Mangez ici pour récupérer de la santé.", 60},
        {"hospitals", 6, Zone::City, 4, "医院", 1, "Hospital", "Hôpital", 0, C, GS, "HO", "#EF476F",
         "Hospital", "医院", "Hôpital", "You wake up here after being wasted nearby.",
         "在附近倒下后会在这里醒来。", "Vous vous réveillez ici après être tombé dans le coin.", 600},
        {"police_stations", 8, Zone::City, 4, "警察局", 1, "Police Station", "Commissariat", 0, C, GS,
         "PD", "#1D3557", "Police Station", "警察局", "Commissariat",
         "You are released here after an arrest nearby.", "在附近被捕后会在这里被释放。",
         "Vous êtes relâché ici après une arrestation dans le coin.", 600},
        {"story_missions", 60, Zone::Anywhere, 2, "主线任务", 7, "Story Missions",
         "Missions principales", 0, C, GS, "SM", "#F5C542", "Story Mission", "主线任务",
         "Mission principale", "The mission starts at the marked door.", "任务从标记的门口开始。",
         "La mission commence à la porte indiquée.", 100},
        {"side_missions", 110, Zone::Anywhere, 2, "支线任务", 7, "Side Missions",
         "Missions secondaires", 0, C, GS, "SD", "#E9B44C", "Side Mission", "支线任务",
         "Mission secondaire", "Call the contact to start the job.", "打电话给联系人即可开始任务。",
         "Appelez le contact pour lancer le travail.", 80},
        {"strangers", 40, Zone::Anywhere, 2, "陌生人与怪人", 7, "Strangers", "Inconnus", 0, C, GS, "ST",
         "#D4A373", "Stranger", "陌生人", "Inconnu",
         "Approach the stranger; they only show up in daylight.", "靠近这位陌生人，他们只在白天出现。",
         "Approchez l'inconnu ; il n'apparaît qu'en journée.", 120},
    };
    // clang-format on
}

}  // namespace kmap::worldgen
