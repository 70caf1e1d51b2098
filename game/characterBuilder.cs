// The character builder: the hero's figure in a 3D view (GuiCrapTSCtrl on
// the five bodies shapewriter writes, quorl/data/shapes/crap), which walks
// in and turns with a drag. Buttons change the hair, the body type, the
// shirt's colour and the gloves; Done stores the look in the progress table
// (its parts with updateCrap, its colours, the body type) and goes back to
// the hero screen. Executed by heroScreen.cs, whose profiles it uses.

$Builder::bodies = "male1 male2 male3 female1 female2";
$Builder::body = 0;

/// Called by the preview when it first loads its model: a random look.
function randomizeCrap()
{
   if (isObject(BuilderPreview))
      BuilderPreview.randomizeCrap();
}

/// One button of the builder's column.
function builderButton(%name, %text, %command, %row)
{
   return new GuiBitmapButtonTextCtrl(%name)
   {
      Profile = MenuButtonProfile;
      Position = "440" SPC 70 + %row * 52;
      Extent = "200 40";
      bitmap = $MainMenu::buttonImages;
      text = %text;
      Command = %command;
   };
}

new GuiControl(CharacterBuilder)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiTextCtrl()
   {
      Profile = DemoTitleTextProfile;
      Position = "40 16";
      Extent = "600 40";
      text = "Build your hero";
   };
   // The view draws only the figure: the panel behind it is its backdrop.
   new GuiControl()
   {
      Profile = DemoPanelProfile;
      Position = "40 70";
      Extent = "360 480";
   };
   new GuiCrapTSCtrl(BuilderPreview)
   {
      Profile = DemoPanelProfile;
      Position = "40 70";
      Extent = "360 480";
      resourcePath = "quorl/data/shapes/crap";
      hairPivot = "hairPivot_JNT";
      pivotAngle = 10;
      animationSequenceNames[6] = "idle";
      animationSequenceNames[7] = "walkin";
      animationSequenceNames[2] = "turn";
      cameraRotationZ = 0;
      minCameraZoom = "-1";
      maxCameraZoom = "2";
   };
};
// Every part is seen from the front, a little above the hips.
for (%part = 0; %part < 8; %part++)
{
   BuilderPreview.cameraOffsets[%part] = "0 3.2 1.1";
   BuilderPreview.targetOffsets[%part] = 0;
}
CharacterBuilder.add(builderButton(BuilderHair, "Next hair", "builderNextHair();", 0));
CharacterBuilder.add(builderButton(BuilderBody, "Next body", "builderNextBody();", 1));
CharacterBuilder.add(builderButton(BuilderShirt, "Shirt colour", "builderShirtColour();", 2));
CharacterBuilder.add(builderButton(BuilderGloves, "Gloves", "BuilderPreview.toggleGloves();", 3));
CharacterBuilder.add(builderButton(BuilderDone, "Done", "builderDone();", 5));

function showCharacterBuilder()
{
   Canvas.setContent(CharacterBuilder);
   BuilderPreview.beginWalkIn();
}

function builderNextHair()
{
   BuilderPreview.currentPart = "hair";
   BuilderPreview.setNextItemType("hair");
}

/// The next of the five bodies; the look carries over.
function builderNextBody()
{
   $Builder::body = ($Builder::body + 1) % 5;
   BuilderPreview.bodyType = getWord($Builder::bodies, $Builder::body);
   BuilderPreview.newCrapBodyType();
   BuilderPreview.beginWalkIn();
}

/// Turns the shirt's first colour a step round the colour wheel.
function builderShirtColour()
{
   BuilderPreview.currentPart = "torso";
   %hue = BuilderPreview.getItemColorHue("torso", 0) + 0.15;
   if (%hue >= 1 || %hue < 0.15)
      %hue = 0;
   BuilderPreview.setItemColorHue("torso", 0, %hue);
}

/// Stores the look in the progress table: the look the hero wears.
function builderDone()
{
   if (!isObject(Progress))
      new GameState(Progress);
   Progress.updateCrap(trim(BuilderPreview.enumerateCrap()));
   BuilderPreview.enumerateCrapColors();
   Progress.bodyType = BuilderPreview.bodyType;
   Progress.bodyTypeString = BuilderPreview.getBodyTypeString(BuilderPreview.bodyType);
   Progress.isMale = strstr(BuilderPreview.bodyType, "female") < 0;
   echo("Demo: the hero's look is stored");
   showHeroScreen();
}
