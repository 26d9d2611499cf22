<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Texts of Qt's own dialogs that Qt's Japanese catalogue does not hold; loaded after it. -->
<TS version="2.1" language="ja_JP">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>ショートカット</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
</context>
<context>
    <name>QColorDialog</name>
    <message>
        <source>&amp;HTML:</source>
        <translation>HTML 色コード(&amp;H):</translation>
    </message>
</context>
<context>
    <name>QFontDatabase</name>
    <message>
        <source>Regular</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>Book</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>Roman</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>Condensed</source>
        <translation>コンデンス</translation>
    </message>
    <message>
        <source>Narrow</source>
        <translation>幅狭</translation>
    </message>
    <message>
        <source>ExtraLight</source>
        <translation>極細</translation>
    </message>
    <message>
        <source>UltraLight</source>
        <translation>極細</translation>
    </message>
    <message>
        <source>SemiBold</source>
        <translation>中太</translation>
    </message>
    <message>
        <source>DemiBold</source>
        <translation>中太</translation>
    </message>
    <message>
        <source>ExtraBold</source>
        <translation>極太</translation>
    </message>
    <message>
        <source>UltraBold</source>
        <translation>極太</translation>
    </message>
    <message>
        <source>Heavy</source>
        <translation>極太</translation>
    </message>
</context>
<context>
    <name>QPrintSettingsOutput</name>
    <message>
        <source>Pages</source>
        <translation>ページ指定</translation>
    </message>
    <message>
        <source>Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.</source>
        <translation>ページまたは範囲をカンマで区切って指定します。範囲は二つの数をハイフンでつないで指定します。例: 3,5-7,9 で 3、5、6、7、9 ページを印刷します。</translation>
    </message>
    <message>
        <source>Double Sided Printing</source>
        <translation>両面印刷</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>しない</translation>
    </message>
    <message>
        <source>Long side binding</source>
        <translation>長辺綴じ</translation>
    </message>
    <message>
        <source>Short side binding</source>
        <translation>短辺綴じ</translation>
    </message>
</context>
<context>
    <name>QPrintPropertiesWidget</name>
    <message>
        <source>Advanced</source>
        <translation>詳細設定</translation>
    </message>
</context>
</TS>
