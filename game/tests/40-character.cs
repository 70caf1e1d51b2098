// The character builder: from the hero screen "Your look" opens it; the
// figure walks in; clicks change the hair, the shirt's colour, the gloves
// and the body type (the look carrying over); Done stores the look in the
// progress table. Keeps character-builder.png.
// Run by quorl_ep1 -testScripts (see the README).
function builderCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function builderClick(%control)
{
   %at = %control.getGlobalCenter();
   testPostMouse("click", getWord(%at, 0), getWord(%at, 1));
   testRunFrames(2, 16);
}

showHeroScreen();
testRunFrames(2, 16);
builderClick(HeroLook);
builderCheck("Your look opens the character builder", Canvas.getContent(), CharacterBuilder.getId());
testRunFrames(40, 32);
builderCheck("the figure is built from its body's parts", BuilderPreview.getCurrentCrapItemType("legs") !$= "", 1);

%hair = BuilderPreview.getCurrentCrapItemType("hair");
builderClick(BuilderHair);
builderCheck("Next hair shows another hair", BuilderPreview.getCurrentCrapItemType("hair") !$= %hair, 1);
%hue = BuilderPreview.getItemColorHue("torso", 0);
builderClick(BuilderShirt);
builderCheck("Shirt colour turns the shirt's colour", BuilderPreview.getItemColorHue("torso", 0) != %hue, 1);
BuilderPreview.setCrapItemType("hands", "bare");
builderClick(BuilderGloves);
builderCheck("Gloves puts gloves on", BuilderPreview.getCurrentCrapItemType("hands"), "leatherGlove");
%look = BuilderPreview.getCurrentCrapItemType("hair") SPC BuilderPreview.getCurrentCrapItemType("legs");
builderClick(BuilderBody);
builderCheck("Next body changes the body", BuilderPreview.bodyType, "male2");
builderCheck("and keeps the look", BuilderPreview.getCurrentCrapItemType("hair") SPC
             BuilderPreview.getCurrentCrapItemType("legs") SPC BuilderPreview.getCurrentCrapItemType("hands"),
             %look SPC "leatherGlove");
for (%i = 0; %i < 3; %i++)
   builderClick(BuilderBody);
builderCheck("a woman's body", BuilderPreview.bodyType, "female2");
builderCheck("her gloves stay gloves", BuilderPreview.getCurrentCrapItemType("hands"), "woolGlove");
testRunFrames(30, 32);
testSaveFrame("character-builder");

%parts = trim(BuilderPreview.enumerateCrap());
builderClick(BuilderDone);
builderCheck("Done goes back to the hero screen", Canvas.getContent(), HeroScreen.getId());
builderCheck("Done stores the parts", Progress.NumCrapParts SPC Progress.Crap_Parts[0], getWordCount(%parts) SPC
             getWord(%parts, 0));
builderCheck("and the body", Progress.bodyType SPC Progress.bodyTypeString SPC Progress.isMale,
             "female2 femaleChubby 0");
builderCheck("and the colours", Progress.Crap_ColorR[2] !$= "-1 -1 -1 1", 1);
showMainMenu();
