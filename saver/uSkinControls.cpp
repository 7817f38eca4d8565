/*
 * Registers the controls' classes through kv::SetSkinClass, one call for each; a further control
 * class for skin windows needs its own call here.
 */
#include "saver/uSkinControls.h"

#include "saver/MyBevel.h"
#include "saver/MyMemo.h"
#include "saver/MyShape.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "skins/uSkinClasses.h"

void SupplySkinControls()
{
    kv::SetSkinClass<TMyButton>();
    kv::SetSkinClass<TKVThumbnail2>();
    kv::SetSkinClass<TKVPreview>();
    kv::SetSkinClass<TMyMemo>();
    kv::SetSkinClass<TMyShape>();
    kv::SetSkinClass<TMyBevel>();
}
