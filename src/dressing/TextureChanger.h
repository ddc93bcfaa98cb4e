#pragma once
// Gives a scene one of three landscape themes (green, snow, dirt) and moves
// the stored theme cycle on by one step each time such a scene starts, so
// consecutive runs show the next theme.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {
class Texture;
class Material;
class Terrain;
}  // namespace eng

namespace game {

class TextureChanger : public eng::Component {
public:
    std::vector<eng::Texture*> GreenMountainTex;
    std::vector<eng::Texture*> SnowTex;  // at least two: the second layer is retiled
    std::vector<eng::Texture*> DirtTex;
    eng::Ref<eng::Terrain> trn;
    eng::Ref<eng::Node> snowparticle;
    eng::Material* TreeMat = nullptr;
    eng::Material* SkyGreen = nullptr;
    eng::Material* SkyDirt = nullptr;
    eng::Material* SkySnow = nullptr;
    eng::Texture* GreenTree = nullptr;
    eng::Texture* Snowtree = nullptr;

    void onFirstFrame() override;

    void SetGreenEnvironment();
    void SetSnowEnvironment();
    void SetDirtEnvironment();

private:
    // An asset of the theme and the field it came from (for the error line when unset).
    template <class T>
    struct Named {
        T* asset;
        const char* field;
    };
    void apply(const std::vector<eng::Texture*>& layers, Named<eng::Texture> tree, Named<eng::Material> sky, bool snow);
};

}  // namespace game
