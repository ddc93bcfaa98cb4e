/*
 * On the first frame a stored number picks the landscape theme and is advanced for the next start.
 * The three Set methods, also registered as operations, hand their textures, tree and sky to one
 * shared routine, which rebuilds the terrain's layers and swaps the tree material's texture and
 * the engine's sky. Calling a Set method directly leaves the stored number alone.
 */
#include "dressing/TextureChanger.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace game {

void TextureChanger::onFirstFrame() {
    auto& st = eng::store();
    // The number runs 0, 1, 2 and back to 0: a start that reads 1 stores 2 and shows snow, so the
    // next start shows dirt.
    switch (st.readInt("Env")) {
        case 0:
            st.writeInt("Env", 1);
            SetGreenEnvironment();
            break;
        case 1:
            eng::Log::info("env = 1");
            st.writeInt("Env", 2);
            // Only this path shows the snow particles; SetSnowEnvironment called on its own
            // changes just the terrain, tree and sky.
            eng::show(snowparticle, "TextureChanger.snowparticle");
            SetSnowEnvironment();
            break;
        case 2:
            st.writeInt("Env", 0);
            SetDirtEnvironment();
            break;
        default:
            break;  // an unknown theme number keeps the scene's own look
    }
}

void TextureChanger::SetGreenEnvironment() { apply(GreenMountainTex, {GreenTree, "GreenTree"}, {SkyGreen, "SkyGreen"}, false); }
void TextureChanger::SetSnowEnvironment() { apply(SnowTex, {Snowtree, "Snowtree"}, {SkySnow, "SkySnow"}, true); }
void TextureChanger::SetDirtEnvironment() { apply(DirtTex, {GreenTree, "GreenTree"}, {SkyDirt, "SkyDirt"}, false); }

void TextureChanger::apply(const std::vector<eng::Texture*>& textures, Named<eng::Texture> tree,
                           Named<eng::Material> sky, bool snow) {
    std::vector<eng::TerrainLayer> layers;
    layers.reserve(textures.size());
    // Layers keep the order of the textures, which the snow retiling below relies on.
    for (eng::Texture* t : textures) {
        eng::TerrainLayer l;  // the platform's defaults apart from the texture
        l.texture = t;
        layers.push_back(l);
    }
    if (snow) {
        // A second layer exists only from two textures on; with fewer, the index would run past
        // the vector.
        if (layers.size() >= 2)
            layers[1].tileSize = {5, 5};
        else
            eng::Log::warning("TextureChanger: SnowTex has fewer than two textures; the second layer's tiling is skipped");
    }
    // The new list replaces the old layers outright, so nothing of the previous theme's tiling
    // carries over.
    if (eng::Terrain* t = eng::need(trn, "TextureChanger.trn")) t->layers = std::move(layers);
    // A theme asset the scene left unset keeps the authored one rather than blanking it.
    if (!TreeMat)
        eng::logMissing("TextureChanger.TreeMat");
    else if (!tree.asset)
        eng::logMissing(("TextureChanger." + std::string(tree.field)).c_str());
    else
        TreeMat->mainTexture = tree.asset;
    if (sky.asset)
        eng::engine().sky = sky.asset;
    else
        eng::logMissing(("TextureChanger." + std::string(sky.field)).c_str());
}

REGISTER_COMPONENT(TextureChanger) {
    t.field("GreenMountainTex", &TextureChanger::GreenMountainTex);
    t.field("SnowTex", &TextureChanger::SnowTex);
    t.field("DirtTex", &TextureChanger::DirtTex);
    t.field("trn", &TextureChanger::trn);
    t.field("snowparticle", &TextureChanger::snowparticle);
    t.field("TreeMat", &TextureChanger::TreeMat);
    t.field("SkyGreen", &TextureChanger::SkyGreen);
    t.field("SkyDirt", &TextureChanger::SkyDirt);
    t.field("SkySnow", &TextureChanger::SkySnow);
    t.field("GreenTree", &TextureChanger::GreenTree);
    t.field("Snowtree", &TextureChanger::Snowtree);
    t.op("SetGreenEnvironment", &TextureChanger::SetGreenEnvironment);
    t.op("SetSnowEnvironment", &TextureChanger::SetSnowEnvironment);
    t.op("SetDirtEnvironment", &TextureChanger::SetDirtEnvironment);
}

}  // namespace game
