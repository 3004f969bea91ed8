#include "terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kmap::worldgen {
namespace {

double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Lattice value in [-1, 1] from an integer hash.
double lattice(int ix, int iy, std::uint32_t salt) {
    std::uint32_t h = std::uint32_t(ix) * 0x8da6b343u ^ std::uint32_t(iy) * 0xd8163841u ^ salt;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h & 0xffffu) / 32767.5 - 1.0;
}

double valueNoise(double x, double y, std::uint32_t salt) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a =
        lattice(ix, iy, salt) + (lattice(ix + 1, iy, salt) - lattice(ix, iy, salt)) * tx;
    const double b = lattice(ix, iy + 1, salt) +
                     (lattice(ix + 1, iy + 1, salt) - lattice(ix, iy + 1, salt)) * tx;
    return a + (b - a) * ty;
}

double noise1(double t, std::uint32_t salt) {
    return valueNoise(t, 0.5, salt);
}

// (1 - d^2)^2 inside the unit distance, 0 outside.
double bump(double dx, double dy, double radius) {
    const double d2 = (dx * dx + dy * dy) / (radius * radius);
    return d2 >= 1.0 ? 0.0 : (1.0 - d2) * (1.0 - d2);
}

double southCoastY(double x) {
    // The bay of Karvel reaches north between the docks and Gullwing Beach.
    double y = -2650.0 + 260.0 * noise1(x / 1300.0, 11u) + 90.0 * noise1(x / 400.0, 12u);
    const double bay = (x - 300.0) / 1100.0;
    if (bay > -1.0 && bay < 1.0) {
        y += 380.0 * (1.0 - bay * bay) * (1.0 - bay * bay);
    }
    return y;
}

double eastCoastX(double y) {
    return 3350.0 + 260.0 * noise1(y / 1200.0, 21u) + 80.0 * noise1(y / 350.0, 22u);
}

struct Island {
    double x, y, r;
};
constexpr Island kIslands[] = {
    {1850.0, -3350.0, 430.0},  {1380.0, -3620.0, 170.0},  {-2950.0, -3420.0, 190.0},
    {-2580.0, -3560.0, 150.0}, {-3250.0, -3650.0, 120.0}, {-2300.0, -3330.0, 110.0},
};

}  // namespace

double landness(double x, double y) {
    double d = std::min(y - southCoastY(x), eastCoastX(y) - x);
    for (const Island& is : kIslands) {
        const double dx = x - is.x;
        const double dy = y - is.y;
        const double r = is.r * (1.0 + 0.18 * valueNoise(x / 160.0, y / 160.0, 31u));
        d = std::max(d, r - std::sqrt(dx * dx + dy * dy));
    }
    return d;
}

bool inCity(double x, double y) {
    return x > -3400.0 && x < 1500.0 && y < -650.0 && landness(x, y) > 0.0;
}

double terrainHeight(double x, double y) {
    const double d = landness(x, y);
    if (d <= 0.0) {
        return -std::min(1.5 - d / 28.0, 46.0);
    }
    double h = std::min(d / 14.0, 18.0) + 0.6;
    double hills = 150.0 * bump(x - 2300.0, y - 2500.0, 2100.0) +
                   90.0 * bump(x + 700.0, y - 2300.0, 1500.0) +
                   45.0 * (valueNoise(x / 900.0, y / 900.0, 41u) + 1.0) +
                   14.0 * valueNoise(x / 260.0, y / 260.0, 42u);
    // The reservoir sits in a hollow.
    hills -= 60.0 * bump(x + 2200.0, y - 2600.0, 520.0);
    double flatten = std::clamp(d / 600.0, 0.0, 1.0);
    if (inCity(x, y)) {
        flatten *= 0.18;
    }
    h += std::max(hills, 0.0) * flatten;
    return h;
}

bool inZone(Zone zone, double x, double y) {
    if (std::abs(x) > kHalfSize - 60.0 || std::abs(y) > kHalfSize - 60.0) {
        return false;
    }
    const double d = landness(x, y);
    const bool city = inCity(x, y);
    switch (zone) {
        case Zone::City:
            return city && d > 25.0;
        case Zone::Coast:
            return d > 6.0 && d < 160.0;
        case Zone::Country:
            return !city && d > 40.0 && terrainHeight(x, y) < 110.0;
        case Zone::Hills:
            return !city && d > 40.0 && terrainHeight(x, y) >= 110.0;
        case Zone::Water:
            return d < -25.0 && d > -650.0;
        case Zone::Island:
            return d > 5.0 && y < -3000.0;
        case Zone::Anywhere:
            return d > 8.0;
    }
    return false;
}

const std::vector<District>& districts() {
    static const std::vector<District> list = {
        {"Old Harbor", "旧港", "Vieux-Port", -1750.0, -2080.0},
        {"Cinder Docks", "煤渣码头", "Docks de Cendre", -450.0, -2150.0},
        {"Downtown Karvel", "卡维尔市中心", "Centre de Karvel", -1000.0, -1500.0},
        {"Lantern Quarter", "灯笼区", "Quartier des Lanternes", -2350.0, -1450.0},
        {"Copperline", "铜线区", "Copperline", 350.0, -1250.0},
        {"Bayfront", "海湾前区", "Front de baie", 700.0, -1900.0},
        {"Saltmarsh", "盐沼", "Marais salant", -3050.0, -2000.0},
        {"Velmora Heights", "维尔莫拉高地", "Hauts de Velmora", -1600.0, -900.0},
        {"Gullwing Beach", "鸥翼海滩", "Plage de Gullwing", 1900.0, -2350.0},
        {"Kestrel Point", "隼角", "Pointe du Crécerelle", 2950.0, -1300.0},
        {"Tidewell", "潮井", "Tidewell", 2800.0, 350.0},
        {"Ferrow Island", "费罗岛", "Île Ferrow", 1800.0, -3350.0},
        {"Drowned Keys", "沉没群礁", "Récifs Noyés", -2750.0, -3480.0},
        {"Redwater Fields", "红水田野", "Champs de Redwater", -2500.0, 250.0},
        {"Pinecrest", "松冠镇", "Pinecrest", -600.0, 1150.0},
        {"Hollow Creek", "空谷溪", "Ruisseau Creux", 650.0, 150.0},
        {"Amberfield Airfield", "琥珀机场", "Aérodrome d'Amberfield", -3050.0, 1650.0},
        {"Northgate", "北门", "Northgate", 100.0, 3100.0},
        {"Stillwater Reservoir", "静水水库", "Réservoir de Stillwater", -2200.0, 2600.0},
        {"Mossback Ridge", "苔背岭", "Crête de Mossback", 2250.0, 2550.0},
        {"Brannock Hills", "布兰诺克丘陵", "Collines de Brannock", 1100.0, 1650.0},
    };
    return list;
}

const District& nearestDistrict(double x, double y) {
    const auto& list = districts();
    std::size_t best = 0;
    double bestD = 1e300;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double dx = list[i].x - x;
        const double dy = list[i].y - y;
        const double d = dx * dx + dy * dy;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return list[best];
}

}  // namespace kmap::worldgen
