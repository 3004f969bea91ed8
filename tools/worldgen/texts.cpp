#include "texts.h"

#include <iterator>

namespace kmap::worldgen {
namespace {

struct Phrase {
    const char* en;
    const char* zh;
    const char* fr;
};

const Phrase kCityWhere[] = {
    {"on the roof of the laundromat on the corner", "街角洗衣店的屋顶上",
     "sur le toit de la laverie au coin de la rue"},
    {"in the alley behind the noodle bar", "面馆后面的小巷里",
     "dans la ruelle derrière le bar à nouilles"},
    {"under the stairs of the parking garage", "停车楼的楼梯下面",
     "sous l'escalier du parking à étages"},
    {"next to the fountain in the small square", "小广场的喷泉旁边",
     "à côté de la fontaine de la petite place"},
    {"on the balcony above the pawn shop", "当铺楼上的阳台上",
     "sur le balcon au-dessus du prêteur sur gages"},
    {"inside the courtyard of the brick apartments", "红砖公寓的院子里",
     "dans la cour des immeubles en brique"},
    {"behind the bus shelter across from the cinema", "电影院对面公交站的后面",
     "derrière l'abribus en face du cinéma"},
    {"at the back of the closed-down arcade", "倒闭的游戏厅后面",
     "au fond de la salle d'arcade fermée"},
    {"between the two water towers on the rooftops", "屋顶上两座水塔之间",
     "entre les deux châteaux d'eau sur les toits"},
    {"by the loading bay of the old cannery", "旧罐头厂的装卸区旁",
     "près du quai de chargement de l'ancienne conserverie"},
};

const Phrase kCoastWhere[] = {
    {"at the end of the wooden pier", "木栈桥的尽头", "au bout de la jetée en bois"},
    {"beside the lifeguard tower", "救生员瞭望塔旁边", "à côté de la tour des sauveteurs"},
    {"in the dunes behind the beach bar", "海滩酒吧后面的沙丘里",
     "dans les dunes derrière le bar de plage"},
    {"on the rocks below the lighthouse", "灯塔下方的礁石上", "sur les rochers sous le phare"},
    {"next to the upturned fishing boat", "翻倒的渔船旁边",
     "à côté de la barque de pêche retournée"},
    {"under the boardwalk near the ice-cream stand", "冰淇淋摊附近的木板路下面",
     "sous la promenade près du marchand de glaces"},
    {"by the boat ramp of the marina", "游艇码头的下水坡道旁",
     "près de la cale de mise à l'eau du port de plaisance"},
};

const Phrase kCountryWhere[] = {
    {"behind the red barn", "红色谷仓后面", "derrière la grange rouge"},
    {"at the foot of the old windmill", "旧风车脚下", "au pied du vieux moulin"},
    {"beside the rusty water pump in the field", "田里生锈的水泵旁边",
     "à côté de la pompe rouillée dans le champ"},
    {"under the railway bridge", "铁路桥下面", "sous le pont de chemin de fer"},
    {"next to the abandoned trailer", "废弃拖车旁边", "à côté de la caravane abandonnée"},
    {"on the porch of the roadside diner", "路边餐馆的门廊上",
     "sur le porche du restaurant routier"},
    {"by the fence at the end of the dirt track", "土路尽头的栅栏旁",
     "près de la clôture au bout du chemin de terre"},
};

const Phrase kHillsWhere[] = {
    {"on the rocky outcrop above the trail", "小径上方的岩石露头上",
     "sur l'éperon rocheux au-dessus du sentier"},
    {"next to the ranger's lookout", "护林员瞭望台旁边",
     "à côté du poste d'observation du garde forestier"},
    {"at the top of the switchback road", "之字形山路的顶端", "en haut de la route en lacets"},
    {"beside the collapsed mine entrance", "坍塌的矿洞入口旁",
     "à côté de l'entrée de mine effondrée"},
    {"under the power line tower on the ridge", "山脊上输电塔的下面",
     "sous le pylône électrique sur la crête"},
};

const Phrase kWaterWhere[] = {
    {"on the sea floor near the sunken buoy", "沉没浮标附近的海底",
     "au fond de la mer près de la bouée coulée"},
    {"among the kelp off the breakwater", "防波堤外的海藻丛中",
     "parmi les algues au large de la digue"},
    {"beside a rusted anchor chain", "一条生锈的锚链旁", "à côté d'une chaîne d'ancre rouillée"},
    {"in a crack of the reef", "礁石的裂缝里", "dans une fissure du récif"},
    {"under the hull of a capsized yacht", "倾覆游艇的船体下", "sous la coque d'un yacht chaviré"},
};

const Phrase kHints[] = {
    {"Approach from the north side; the way up starts there.", "从北侧接近，上去的路在那边。",
     "Approchez par le côté nord ; le chemin commence là."},
    {"It is easier to spot at night when the lights are on.", "晚上灯亮时更容易发现。",
     "On le repère plus facilement la nuit, lumières allumées."},
    {"Use the dumpster to climb the low wall.", "踩着垃圾箱爬上矮墙。",
     "Servez-vous de la benne pour franchir le muret."},
    {"A motorbike gets you there fastest.", "骑摩托车去最快。",
     "Une moto vous y amène le plus vite."},
    {"Police patrol the area often; come without a wanted level.",
     "警察经常在这一带巡逻，不要带着通缉等级过来。",
     "La police patrouille souvent ici ; venez sans être recherché."},
    {"Check the map legend if the icon is hidden behind the roof.",
     "如果图标被屋顶挡住，请查看地图图例。",
     "Consultez la légende si l'icône est cachée par le toit."},
    {"Park at the gate and walk the last few metres.", "把车停在大门口，最后几米步行过去。",
     "Garez-vous au portail et finissez les derniers mètres à pied."},
    {"Bring a boat; there is no road.", "需要坐船去，这里没有公路。",
     "Prenez un bateau : aucune route n'y mène."},
};

const Phrase kMissionTitles[] = {
    {"Salt in the Wound", "伤口撒盐", "Du sel sur la plaie"},
    {"Last Call at the Lantern", "灯笼酒馆的最后一杯", "Dernière tournée au Lantern"},
    {"Cold Harbor", "寒港", "Port glacé"},
    {"The Copper Thief", "铜贼", "Le voleur de cuivre"},
    {"Low Tide", "退潮", "Marée basse"},
    {"Paper Money", "纸钞", "Billets de papier"},
    {"A Quiet Word", "悄悄话", "Un mot en privé"},
    {"Burning Bridges", "过河拆桥", "Couper les ponts"},
    {"Gullwing Goodbye", "鸥翼告别", "Adieu à Gullwing"},
    {"Rust and Bone", "锈与骨", "De rouille et d'os"},
    {"The Long Drive North", "北上长路", "La longue route du nord"},
    {"Dead Air", "电台静默", "Silence radio"},
    {"Fool's Gold", "愚人金", "L'or des fous"},
    {"Night Shift", "夜班", "Service de nuit"},
    {"Ferrow Crossing", "费罗渡口", "La traversée de Ferrow"},
    {"Second Chances", "第二次机会", "Deuxième chance"},
};

template <std::size_t N>
const Phrase& pick(const Phrase (&list)[N], Random& random) {
    return list[random.below(std::uint32_t(N))];
}

const Phrase& where(Zone zone, Random& random) {
    switch (zone) {
        case Zone::City:
            return pick(kCityWhere, random);
        case Zone::Coast:
        case Zone::Island:
            return pick(kCoastWhere, random);
        case Zone::Hills:
            return pick(kHillsWhere, random);
        case Zone::Water:
            return pick(kWaterWhere, random);
        case Zone::Country:
        case Zone::Anywhere:
            break;
    }
    return pick(kCountryWhere, random);
}

bool isShop(const PlaceType& t) {
    return t.gsGroup == 4 || std::string_view(t.id) == "safehouses";
}

bool isMission(const PlaceType& t) {
    return t.gsGroup == 2;
}

}  // namespace

PlaceTexts placeTexts(const PlaceType& t, int n, const District& d, Zone zone, Random& random) {
    PlaceTexts out;
    const std::string num = std::to_string(n);
    if (isShop(t)) {
        out.titleEn = std::string(d.en) + " " + t.nounEn;
        out.titleZh = std::string(d.zh) + t.nounZh;
        out.titleFr = std::string(t.nounFr) + " – " + d.fr;
    } else if (isMission(t)) {
        const Phrase& m = kMissionTitles[std::size_t(n - 1) % std::size(kMissionTitles)];
        if (std::string_view(t.id) == "story_missions") {
            out.titleEn = "Chapter " + num + ": " + m.en;
            out.titleZh = "第" + num + "章：" + m.zh;
            out.titleFr = "Chapitre " + num + " : " + m.fr;
        } else {
            out.titleEn = std::string(t.nounEn) + " " + num + ": " + m.en;
            out.titleZh = std::string(t.nounZh) + num + "：" + m.zh;
            out.titleFr = std::string(t.nounFr) + " " + num + " : " + m.fr;
        }
    } else {
        out.titleEn = std::string(t.nounEn) + " #" + num;
        out.titleZh = std::string(t.nounZh) + " " + num + "：" + d.zh;
        out.titleFr = std::string(t.nounFr) + " n°" + num;
    }
    const Phrase& w = where(zone, random);
    const Phrase& h = pick(kHints, random);
    out.descEn = "In " + std::string(d.en) + ", " + w.en + ". " + t.actionEn;
    out.descZh = "位于" + std::string(d.zh) + "，" + w.zh + "。" + t.actionZh;
    out.descFr = std::string(d.fr) + " : " + w.fr + ". " + t.actionFr;
    if (random.chance(0.6)) {
        out.descEn += std::string(" ") + h.en;
        out.descZh += h.zh;
        out.descFr += std::string(" ") + h.fr;
    }
    return out;
}

}  // namespace kmap::worldgen
